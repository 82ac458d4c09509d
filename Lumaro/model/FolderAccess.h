// How the coordinator reaches a watched folder: through the bookmark kept with its record,
// which follows a folder that was moved and is renewed when stale, and inside the access of
// the watched folder that holds a given path. A bookmark's resolution may list the home
// folder, so it runs off the main thread and is awaited.
#pragma once

#include "model/Lifetime.h"
#include "model/StoreAccess.h"
#include "platform/FolderBookmark.h"

#include <qcorotask.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace lumaro {

class FolderAccess {
public:
    explicit FolderAccess(StoreAccess& store);

    // Where the folder's bookmark leads now. A stale bookmark is renewed and a moved folder's
    // path updated, and the record saved when it has unsaved changes. Nothing when the
    // bookmark cannot be resolved, the record was deleted meanwhile, or this access went
    // away before the answer came; the caller reports.
    [[nodiscard]] QCoro::Task<std::optional<std::filesystem::path>> resolveBookmark(
        std::shared_ptr<WatchedFolder> folder);
    // The same, waited for here: for the callers that do not await yet.
    [[nodiscard]] std::optional<std::filesystem::path> resolveBookmarkNow(WatchedFolder& folder);

    // Runs operation on the main thread inside the access of the first watched folder (oldest
    // first) that holds folderPath, and without any when none does or its bookmark does not
    // resolve; the access is ended afterwards, also when the operation throws, which passes
    // on. Nothing, and the operation not run, when this access went away while the bookmark
    // was being resolved: what the operation would touch has gone with it.
    template <class Operation, class Result = std::invoke_result_t<Operation&>>
    QCoro::Task<std::optional<Result>> withFolderScope(std::string folderPath, Operation operation);

private:
    // Keeps what the resolution found in the folder's record.
    [[nodiscard]] std::optional<std::filesystem::path> settle(
        WatchedFolder& folder, const std::optional<FolderBookmark::Resolution>& resolution);
    // The folder that holds folderPath, oldest first; null when none does.
    [[nodiscard]] std::shared_ptr<WatchedFolder> folderHolding(const std::string& folderPath);
    static bool openFolderScope(const std::filesystem::path& folder);
    static void closeFolderScope(const std::filesystem::path& folder);

    StoreAccess& store_;
    Lifetime lifetime_;
};

template <class Operation, class Result>
QCoro::Task<std::optional<Result>> FolderAccess::withFolderScope(std::string folderPath, Operation operation)
{
    std::optional<std::filesystem::path> scope;
    if (std::shared_ptr<WatchedFolder> folder = folderHolding(folderPath)) {
        const Lifetime::Watch watch = lifetime_.watch();
        QCoro::Task<std::optional<std::filesystem::path>> resolving = resolveBookmark(std::move(folder));
        scope = co_await std::move(resolving);
        if (!watch.alive())
            co_return std::nullopt;
        if (scope && !openFolderScope(*scope))
            scope.reset();
    }
    struct Closer {
        const std::optional<std::filesystem::path>& scope;
        ~Closer()
        {
            if (scope)
                closeFolderScope(*scope);
        }
    } closer { scope };
    co_return operation();
}

} // namespace lumaro

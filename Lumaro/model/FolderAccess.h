// How the coordinator reaches a watched folder: through the bookmark kept with its record,
// which follows a folder that was moved and is renewed when stale, and inside the access of
// the watched folder that holds a given path.
#pragma once

#include "model/StoreAccess.h"

#include <filesystem>
#include <optional>
#include <string>

namespace lumaro {

class FolderAccess {
public:
    explicit FolderAccess(StoreAccess& store);

    // Where the folder's bookmark leads now. A stale bookmark is renewed and a moved folder's
    // path updated, and the record saved when it has unsaved changes. Nothing when the
    // bookmark cannot be resolved; the caller reports.
    [[nodiscard]] std::optional<std::filesystem::path> resolveBookmark(WatchedFolder& folder);

    // Runs operation inside the access of the first watched folder (oldest first) that holds
    // folderPath, and without any when none does or its bookmark does not resolve; the access
    // is ended afterwards, also when the operation throws, which passes on.
    template <class Operation>
    auto withFolderScope(const std::string& folderPath, Operation&& operation) -> decltype(operation());

private:
    // The folder whose access an operation on folderPath runs in, opened; nothing when none.
    [[nodiscard]] std::optional<std::filesystem::path> openFolderScope(const std::string& folderPath);
    static void closeFolderScope(const std::filesystem::path& folder);

    StoreAccess& store_;
};

template <class Operation>
auto FolderAccess::withFolderScope(const std::string& folderPath, Operation&& operation) -> decltype(operation())
{
    const std::optional<std::filesystem::path> scope = openFolderScope(folderPath);
    struct Closer {
        const std::optional<std::filesystem::path>& scope;
        ~Closer()
        {
            if (scope)
                closeFolderScope(*scope);
        }
    } closer { scope };
    return operation();
}

} // namespace lumaro

// The coordinator's way to the store's main context. A save that fails is logged and shown
// as "Journal non enregistré : " with the store's text, its changes staying staged for the
// next save; a fetch that fails is logged with its cause and gives nothing, so no caller
// takes a failure for an empty store without a trace.
#pragma once

#include "model/AppLogger.h"
#include "model/LastError.h"
#include "store/MainContext.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class StoreAccess {
public:
    template <class Record>
    using Records = std::vector<std::shared_ptr<Record>>;

    // The context and the logger outlive this.
    StoreAccess(MainContext& context, const AppLogger& logger, LastError& lastError);

    // For staging insertions and deletions.
    [[nodiscard]] MainContext& context() { return context_; }

    // Whether the save reached the disk.
    bool save();

    // Every folder, oldest addedAt first; none when the fetch failed.
    [[nodiscard]] Records<WatchedFolder> fetchFolders();
    // The first folder with this id; null when there is none or the fetch failed.
    [[nodiscard]] std::shared_ptr<WatchedFolder> folder(const Uuid& id);
    // Nothing when the fetch failed.
    [[nodiscard]] std::optional<Records<RenameRecord>> fetchRecords(std::string_view statusRaw);
    [[nodiscard]] std::optional<Records<RenameRecord>> fetchRecordsWithID(const Uuid& id);
    // Newest first.
    [[nodiscard]] std::optional<Records<RenameRecord>> fetchRecordsInBatch(const Uuid& batchID);
    // The store's French text for the last fetch that failed, for a caller that shows it.
    [[nodiscard]] const std::string& lastReadFailure() const { return lastReadFailure_; }

private:
    template <class Fetch>
    auto fetch(std::string_view what, Fetch&& fetching) -> std::optional<decltype(fetching())>;

    MainContext& context_;
    const AppLogger& logger_;
    LastError& lastError_;
    std::string lastReadFailure_;
};

} // namespace lumaro

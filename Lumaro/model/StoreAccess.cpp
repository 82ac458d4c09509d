/*
 * Keeps StoreError from reaching callers: saves and fetches made here turn it into a return value.
 * The fetches share one template that logs the failure, keeps its text and yields nullopt, while a
 * failed save is logged and also reported to the user. Code that calls save() directly on
 * context() has to catch StoreError itself.
 */
#include "model/StoreAccess.h"

#include "store/StoreError.h"
#include "text/Localization.h"

namespace lumaro {

StoreAccess::StoreAccess(MainContext& context, const AppLogger& logger, LastError& lastError)
    : context_(context)
    , logger_(logger)
    , lastError_(lastError)
{
}

bool StoreAccess::save()
{
    try {
        context_.save();
        return true;
    } catch (const StoreError& error) {
        logger_.storeFailed(error.description());
        lastError_.report(text::localizedWith("Journal non enregistré : %1", { error.description() }));
        return false;
    }
}

// what is only a label for the log. A later success does not clear lastReadFailure_, so its text
// is current only right after a fetch that gave nothing.
template <class Fetch>
auto StoreAccess::fetch(std::string_view what, Fetch&& fetching) -> std::optional<decltype(fetching())>
{
    try {
        return fetching();
    } catch (const StoreError& error) {
        logger_.storeReadFailed(what, error.description());
        lastReadFailure_ = error.description();
        return std::nullopt;
    }
}

StoreAccess::Records<WatchedFolder> StoreAccess::fetchFolders()
{
    // A failure is flattened to an empty list here, whereas the record fetches pass nullopt on.
    return fetch("dossiers", [this] { return context_.fetchFolders(); }).value_or(Records<WatchedFolder> {});
}

std::shared_ptr<WatchedFolder> StoreAccess::folder(const Uuid& id)
{
    for (auto& folder : fetchFolders())
        if (folder->id() == id)
            return folder;
    return nullptr;
}

std::optional<StoreAccess::Records<RenameRecord>> StoreAccess::fetchRecords(std::string_view statusRaw)
{
    return fetch("historique", [&] { return context_.fetchRecords(statusRaw); });
}

std::optional<StoreAccess::Records<RenameRecord>> StoreAccess::fetchRecordsWithID(const Uuid& id)
{
    return fetch("historique", [&] { return context_.fetchRecordsWithID(id); });
}

std::optional<StoreAccess::Records<RenameRecord>> StoreAccess::fetchRecordsInBatch(const Uuid& batchID)
{
    return fetch("historique", [&] { return context_.fetchRecordsInBatch(batchID); });
}

} // namespace lumaro

// The watched folders: adding one through the panel, one watcher and one event task per
// watched folder, a folder that went away, enabling, disabling and removing.
#include "model/AppModel.h"

#include "files/FolderWatcher.h"
#include "platform/FolderBookmark.h"
#include "platform/FolderPicker.h"
#include "store/StoreError.h"
#include "text/Localization.h"

#include <QPointer>

namespace lumaro {
namespace {

// A text with one "%s" for the folder's name, the name going in after the lookup.
std::string localizedWith(const char* french, const std::string& value)
{
    // Only the first "%s" is replaced, and a text without one comes back unchanged: "Impossible de
    // surveiller « %s »." with "Scans" gives "Impossible de surveiller « Scans »." A "%s" inside
    // the folder's own name stays as it is.
    std::string text = text::localized(french);
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

} // namespace

void AppModel::chooseFolder(const std::optional<std::filesystem::path>& startingAt)
{
    if (!folderPicker_)
        return;
    if (const std::optional<std::filesystem::path> chosen = folderPicker_->chooseFolder(startingAt))
        addFolder(*chosen);
}

// Stores the folder before watching it. A path already stored with the same text ends the call
// without a message, and either failure leaves no record behind.
void AppModel::addFolder(const std::filesystem::path& url)
{
    for (const auto& folder : fetchFolders())
        if (folder->path() == url.string())
            return;
    const std::string failure = text::localized("Impossible d'enregistrer l'accès au dossier : ");
    std::vector<std::uint8_t> bookmark;
    try {
        bookmark = FolderBookmark::create(url).encode();
    } catch (const BookmarkError&) {
        setLastError(failure + text::localized("ce n'est pas un dossier accessible."));
        return;
    }
    auto folder = std::make_shared<WatchedFolder>(url, std::move(bookmark));
    context_.insert(folder);
    try {
        context_.save();
    } catch (const StoreError& error) {
        // The user is told the folder was not added, so a later save must not write it.
        context_.discardInsert(folder);
        setLastError(failure + error.description());
        return;
    }
    // While paused the folder is only stored; startAllWatchers picks up the enabled folders later.
    if (!paused_)
        startWatching(*folder);
}

bool AppModel::isFileLocal(const std::filesystem::path& /*url*/)
{
    // No file system here holds entries whose content is elsewhere.
    return true;
}

// Turns a stored folder into a running watcher plus the task that forwards its events. An entry in
// watchers_ means that access to the folder is held, so each failure path leaves without adding
// one.
void AppModel::startWatching(WatchedFolder& folder)
{
    if (watchers_.contains(folder.id()))
        return;
    const std::optional<std::filesystem::path> url = resolveBookmark(folder);
    if (!url || !FolderBookmark::startAccessing(*url)) {
        setLastError(localizedWith("Accès perdu à « %s ». Ajoutez-le à nouveau.", folder.displayName()));
        return;
    }
    // Catching up begins at the date the folder was added, the same date processWatched hands to
    // the eligibility check.
    auto watcher = std::make_unique<FolderWatcher>(*url,
        FolderWatcher::Options { .catchUpSince = folder.addedAt(),
            .rescanInterval = rescanInterval_,
            .isLocal = &AppModel::isFileLocal,
            .files = fileOperations_ });
    std::shared_ptr<EntryStream> stream;
    try {
        stream = watcher->start();
    } catch (const std::exception&) {
        // Access was granted above and no Watching entry exists yet to give it back later, so it
        // is released here.
        FolderBookmark::stopAccessing(*url);
        setLastError(localizedWith("Impossible de surveiller « %s ».", folder.displayName()));
        return;
    }
    // The callbacks hold the id and a QPointer rather than references: the pointer reads null once
    // the model is destroyed, and the folder object need not outlive this call.
    const Uuid folderID = folder.id();
    const QPointer<AppModel> model(this);
    auto task = std::make_unique<FolderEventTask>(
        std::move(stream), this,
        [model, folderID](const std::filesystem::path& entry) {
            if (model)
                model->enqueueWatched(entry, folderID);
        },
        [model, folderID] {
            if (model)
                model->watcherEnded(folderID);
        });
    watchers_.emplace(folderID, Watching { std::move(watcher), *url, std::move(task) });
    logger_.watching(url->string());
}

// Undoes startWatching: the source of events stops first, then the task reading them, and access
// to the folder is given up last.
void AppModel::endWatching(Watching& watching)
{
    watching.watcher->stop();
    watching.task->cancel();
    FolderBookmark::stopAccessing(watching.url);
}

void AppModel::stopWatching(const Uuid& folderID)
{
    auto found = watchers_.find(folderID);
    if (found == watchers_.end())
        return;
    // The entry leaves the map before it is torn down, so a watcherEnded call arriving meanwhile
    // finds nothing and returns.
    Watching watching = std::move(found->second);
    watchers_.erase(found);
    endWatching(watching);
}

void AppModel::watcherEnded(const Uuid& folderID)
{
    // A deliberate stop has already erased the entry, so only a watcher that ended by itself leads
    // to the message below.
    if (!watchers_.contains(folderID))
        return;
    stopWatching(folderID);
    std::string name;
    for (const auto& folder : fetchFolders())
        if (folder->id() == folderID) {
            name = folder->displayName();
            break;
        }
    setLastError(localizedWith("« %s » a été déplacé ou supprimé : surveillance arrêtée.", name));
}

// Enabling while paused takes the stopWatching branch, which does nothing for a folder without a
// watcher.
void AppModel::setFolder(WatchedFolder& folder, bool enabled)
{
    folder.setEnabled(enabled);
    save();
    if (enabled && !paused_)
        startWatching(folder);
    else
        stopWatching(folder.id());
}

void AppModel::removeFolder(const std::shared_ptr<WatchedFolder>& folder)
{
    const Uuid folderID = folder->id();
    // Stopping first keeps new events of this folder out of the queue while its proposals are
    // cleared.
    stopWatching(folderID);
    // The loop walks a copy because removePending hands setPending a new list each time.
    const std::vector<PendingProposal> entries = pending_;
    for (const PendingProposal& entry : entries)
        if (entry.folderID == folderID)
            removePending(entry.id());
    context_.remove(folder);
    save();
}

} // namespace lumaro

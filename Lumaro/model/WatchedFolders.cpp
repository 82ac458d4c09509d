/*
 * Maps each watched folder's id to its running watcher, the event task that drains the watcher's
 * stream, and the path whose access is open. startWatching fills the map after resolving the
 * folder's bookmark; entries then travel from the stream through the task to report_. Every stop
 * takes the entry out of the map before ending it. Callers of startWatching and startAll check the
 * pause switch, since neither looks at it, while the hold is checked inside startWatching.
 */
#include "model/WatchedFolders.h"

#include "files/RenameError.h"
#include "platform/FolderBookmark.h"
#include "platform/FolderPicker.h"
#include "store/StoreError.h"
#include "text/Localization.h"

#include <QPointer>

namespace lumaro {
WatchedFolders::WatchedFolders(StoreAccess& store, FolderAccess& access, PendingProposals& pending,
    LastError& lastError, const AppLogger& logger, Report report, QObject* parent)
    : QObject(parent)
    , store_(store)
    , access_(access)
    , pending_(pending)
    , lastError_(lastError)
    , logger_(logger)
    , report_(std::move(report))
{
}

// A Watching does not give back its folder access when destroyed, so the map cannot simply be left
// to its own destructor.
WatchedFolders::~WatchedFolders() { stopAll(); }

void WatchedFolders::setPaused(bool value)
{
    paused_.set(value);
    if (value)
        stopAll();
    else
        startAll();
}

void WatchedFolders::chooseFolder(const std::optional<std::filesystem::path>& startingAt)
{
    if (!folderPicker_)
        return;
    if (const std::optional<std::filesystem::path> chosen = folderPicker_->chooseFolder(startingAt))
        addFolder(*chosen);
}

void WatchedFolders::addFolder(const std::filesystem::path& url)
{
    // The paths are compared as text, so /a/b and /a/b/ count as two folders.
    for (const auto& folder : store_.fetchFolders())
        if (folder->path() == url.string())
            return;
    const auto failure = [](const std::string& reason) {
        return text::localizedWith("Impossible d'enregistrer l'accès au dossier : %1", { reason });
    };
    std::vector<std::uint8_t> bookmark;
    try {
        // Made before anything is staged in the context, so a folder that cannot be bookmarked
        // leaves nothing to undo.
        bookmark = FolderBookmark::create(url).encode();
    } catch (const BookmarkError&) {
        lastError_.report(failure(text::localized("ce n'est pas un dossier accessible.")));
        return;
    }
    auto folder = std::make_shared<WatchedFolder>(url, std::move(bookmark));
    MainContext& context = store_.context();
    context.insert(folder);
    try {
        // Saves through the context and not through store_.save(), which would show its own
        // message and leave the insertion staged.
        context.save();
    } catch (const StoreError& error) {
        // The user is told the folder was not added, so a later save must not write it.
        context.discardInsert(folder);
        logger_.storeFailed(error.description());
        lastError_.report(failure(error.description()));
        return;
    }
    // While held, this call does nothing; release() picks the folder up later if it is enabled.
    if (!paused_.get())
        startWatching(*folder);
}

std::string WatchedFolders::watchFailure(const std::string& displayName, const RenameError& error)
{
    std::string text = text::localizedWith("Impossible de surveiller « %1 ».", { displayName });
    // A limit of the system is the user's to raise: the text says which and how.
    if (error.errorCase() == RenameError::Case::watchLimitReached
        || error.errorCase() == RenameError::Case::instanceLimitReached)
        text += " " + error.description();
    return text;
}

bool WatchedFolders::isFileLocal(const std::filesystem::path& /*url*/)
{
    // No file system here holds entries whose content is elsewhere.
    return true;
}

void WatchedFolders::release()
{
    // Must be cleared before startAll(), because startWatching() returns at once while it is set.
    held_ = false;
    if (!paused_.get())
        startAll();
}

void WatchedFolders::startWatching(WatchedFolder& folder)
{
    // The map holds one entry per id; without this check a second start would open the access
    // again for an entry that emplace would not store.
    if (held_ || watchers_.contains(folder.id()))
        return;
    const std::optional<std::filesystem::path> url = access_.resolveBookmarkNow(folder);
    // From here on the access is open, so each way out that does not store a Watching must call
    // stopAccessing with this same path.
    if (!url || !FolderBookmark::startAccessing(*url)) {
        lastError_.report(
            text::localizedWith("Accès perdu à « %1 ». Ajoutez-le à nouveau.", { folder.displayName() }));
        return;
    }
    // The interval and the file operations are read now; changing them later leaves this watcher
    // as it is.
    auto watcher = std::make_unique<FolderWatcher>(*url,
        FolderWatcher::Options { .catchUpSince = folder.addedAt(),
            .rescanInterval = rescanInterval_,
            .isLocal = &WatchedFolders::isFileLocal,
            .files = files_ });
    std::shared_ptr<EntryStream> stream;
    try {
        stream = watcher->start();
    } catch (const RenameError& error) {
        FolderBookmark::stopAccessing(*url);
        logger_.watchFailed(url->string(), error.description());
        lastError_.report(watchFailure(folder.displayName(), error));
        return;
    } catch (const std::exception& error) {
        FolderBookmark::stopAccessing(*url);
        logger_.watchFailed(url->string(), error.what());
        lastError_.report(text::localizedWith("Impossible de surveiller « %1 ».", { folder.displayName() }));
        return;
    }
    // Copied because the callbacks outlive this call, while folder is only a reference.
    const Uuid folderID = folder.id();
    // A QPointer turns null when the object is destroyed, so a callback that runs after that does
    // nothing.
    const QPointer<WatchedFolders> self(this);
    auto task = std::make_unique<FolderEventTask>(
        std::move(stream), this,
        [self, folderID](const std::filesystem::path& entry) {
            if (self)
                self->report_(entry, folderID);
        },
        [self, folderID] {
            if (self)
                self->watcherEnded(folderID);
        });
    watchers_.emplace(folderID, Watching { std::move(watcher), *url, std::move(task) });
    logger_.watching(url->string());
}

void WatchedFolders::endWatching(Watching& watching)
{
    // The access goes last, since the watcher works inside it until it is stopped.
    watching.watcher->stop();
    watching.task->cancel();
    FolderBookmark::stopAccessing(watching.url);
}

void WatchedFolders::stopWatching(const Uuid& folderID)
{
    auto found = watchers_.find(folderID);
    if (found == watchers_.end())
        return;
    // Moved out and erased first, so a watcherEnded() that arrives while the entry is being ended
    // finds no watcher and shows no message.
    Watching watching = std::move(found->second);
    watchers_.erase(found);
    endWatching(watching);
}

void WatchedFolders::watcherEnded(const Uuid& folderID)
{
    // A folder stopped on purpose is already out of the map, so only a watcher that ended by
    // itself leads to the message below.
    if (!watchers_.contains(folderID))
        return;
    stopWatching(folderID);
    const std::shared_ptr<WatchedFolder> folder = store_.folder(folderID);
    // The name is empty when the record is gone or could not be read; the message is still shown.
    const std::string name = folder ? folder->displayName() : std::string();
    lastError_.report(
        text::localizedWith("« %1 » a été déplacé ou supprimé : surveillance arrêtée.", { name }));
}

void WatchedFolders::setEnabled(WatchedFolder& folder, bool enabled)
{
    folder.setEnabled(enabled);
    store_.save();
    // Follows the new value whether or not the save worked: after a failed save the record in
    // memory still carries it.
    if (enabled && !paused_.get())
        startWatching(folder);
    else
        stopWatching(folder.id());
}

void WatchedFolders::setAutomatic(WatchedFolder& folder, bool automatic)
{
    folder.setAutomatic(automatic);
    store_.save();
}

void WatchedFolders::remove(const std::shared_ptr<WatchedFolder>& folder)
{
    // Watching ends before the proposals are dropped, so the folder's watcher is no longer running
    // while they are cleared, and the record goes last.
    const Uuid folderID = folder->id();
    stopWatching(folderID);
    pending_.removeFolder(folderID);
    store_.context().remove(folder);
    store_.save();
}

std::shared_ptr<WatchedFolder> WatchedFolders::activeFolder(const Uuid& folderID)
{
    // The pause switch and the records are read at each call, so work reported before a pause or a
    // disabling gets null afterwards.
    if (paused_.get())
        return nullptr;
    // Unlike StoreAccess::folder(), this passes over a disabled record and goes on looking for an
    // enabled one with the same id.
    for (auto& folder : store_.fetchFolders())
        if (folder->id() == folderID && folder->enabled())
            return folder;
    return nullptr;
}

void WatchedFolders::stopAll()
{
    std::map<Uuid, Watching> stopping = std::move(watchers_);
    // A moved-from map has no guaranteed content; clearing it makes isWatching() false for every
    // folder before the first one is ended.
    watchers_.clear();
    for (auto& [id, watching] : stopping)
        endWatching(watching);
}

void WatchedFolders::startAll()
{
    for (const auto& folder : store_.fetchFolders())
        if (folder->enabled() && !watchers_.contains(folder->id()))
            startWatching(*folder);
}

void WatchedFolders::rescanAll()
{
    for (auto& [id, watching] : watchers_)
        watching.watcher->rescan();
}

} // namespace lumaro

// The watched folders and their watchers: adding a folder through the panel, one watcher and
// one event task per watched folder (each entry it reports becomes a job), a folder that went
// away, enabling, disabling, the mode, removal, the pause switch and the rescan after a wake.
// Failures are shown through lastError, never thrown.
#pragma once

#include "files/FolderWatcher.h"
#include "model/FolderAccess.h"
#include "model/FolderEventTask.h"
#include "model/LastError.h"
#include "model/ObservedValue.h"
#include "model/PendingProposals.h"
#include "model/StoreAccess.h"
#include "platform/FileOperations.h"
#include "platform/Uuid.h"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace lumaro {

class FolderPicker;
class RenameError;

class WatchedFolders : public QObject {
    Q_OBJECT

public:
    // What a watcher's entry becomes: a job for the queue.
    using Report = std::function<void(const std::filesystem::path& url, const Uuid& folderID)>;

    WatchedFolders(StoreAccess& store, FolderAccess& access, PendingProposals& pending, LastError& lastError,
        const AppLogger& logger, Report report, QObject* parent = nullptr);
    // Ends every watcher.
    ~WatchedFolders() override;

    // Watching paused by the user.
    [[nodiscard]] const ObservedValue<bool>& paused() const { return paused_; }
    // Stores the switch and stops or starts every watcher, also when the value does not
    // change; the views hear of it only when it does.
    void setPaused(bool value);
    // Stores the switch without acting on it: the value read at creation.
    void storePaused(bool value) { paused_.set(value); }

    // The panel through which the user adds a folder. Must outlive this; none: adding
    // through the panel does nothing.
    void setFolderPicker(FolderPicker* picker) { folderPicker_ = picker; }
    // Lets the user choose a folder, opening in startingAt when given, and adds it.
    void chooseFolder(const std::optional<std::filesystem::path>& startingAt = std::nullopt);
    // Saves a new record for the folder and watches it unless paused. A folder already
    // recorded under the same path, enabled or not, changes nothing and shows nothing.
    void addFolder(const std::filesystem::path& url);
    // Watches the folder inside its access; nothing when it is watched already or while held.
    void startWatching(WatchedFolder& folder);
    // While held, no watcher starts; release starts every enabled folder unless paused.
    void hold() { held_ = true; }
    void release();
    // Ends the folder's watcher, its task and its access; nothing when it is not watched.
    void stopWatching(const Uuid& folderID);
    // Stores the switch, saves, and starts (unless paused) or stops the folder's watcher.
    void setEnabled(WatchedFolder& folder, bool enabled);
    // Stores the folder's mode and saves.
    void setAutomatic(WatchedFolder& folder, bool automatic);
    // Stops watching, drops the folder's pending proposals with their notifications and
    // deletes the record; the folder's history stays.
    void remove(const std::shared_ptr<WatchedFolder>& folder);
    [[nodiscard]] bool isWatching(const Uuid& folderID) const { return watchers_.contains(folderID); }
    // The folder's watcher ended by itself: the folder was deleted or moved away. Its record
    // stays enabled; it is watched again at the next start of its watcher.
    void watcherEnded(const Uuid& folderID);
    // The folder when it may be worked on: not paused, and the first folder with this id
    // that is enabled.
    [[nodiscard]] std::shared_ptr<WatchedFolder> activeFolder(const Uuid& folderID);

    void stopAll();
    // Starts every enabled folder that has no watcher, oldest first.
    void startAll();
    // After a wake from sleep: every running watcher scans its folder at once.
    void rescanAll();

    // How often watchers started from now on scan their folder besides inotify's reports
    // (30 s unless a test sets it).
    void setRescanInterval(std::chrono::nanoseconds interval) { rescanInterval_ = interval; }
    // The file-system calls of the watchers started from now on. Must outlive this.
    void setFileOperations(const FileOperations& files) { files_ = &files; }
    // Whether an entry's content is on this computer: always, on Linux.
    [[nodiscard]] static bool isFileLocal(const std::filesystem::path& url);
    // What the user reads when the folder's watcher cannot start: for one of inotify's
    // limits, which one and how to raise it; the other causes go to the log only.
    [[nodiscard]] static std::string watchFailure(const std::string& displayName, const RenameError& error);

private:
    struct Watching {
        std::unique_ptr<FolderWatcher> watcher;
        std::filesystem::path url; // where the folder's access was opened
        std::unique_ptr<FolderEventTask> task;
    };
    // Ends one entry taken out of watchers_: the watcher, its task, then the access.
    static void endWatching(Watching& watching);

    StoreAccess& store_;
    FolderAccess& access_;
    PendingProposals& pending_;
    LastError& lastError_;
    const AppLogger& logger_;
    const Report report_;
    ObservedValue<bool> paused_ { false };
    bool held_ = false;
    std::map<Uuid, Watching> watchers_;
    FolderPicker* folderPicker_ = nullptr;
    std::chrono::nanoseconds rescanInterval_ = std::chrono::seconds(30);
    const FileOperations* files_ = &FileOperations::system();
};

} // namespace lumaro

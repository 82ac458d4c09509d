// The application's one coordinator, living on the Qt main thread. It holds what the windows
// show (the proposals waiting for the user, the file being read, the batch, the model's
// status, the one error text, the pause switch) and the services it drives: the store's main
// context, the settings, the renamer, the stabiliser and the notifier. Every observable field
// has its own change signal, and assigning the value a field already holds emits nothing.
//
// Nothing here is touched off the main thread; waits (the model's status, reading a file)
// run on the thread pool and are awaited by coroutines on the main thread.
#pragma once

#include "extraction/Summarizing.h"
#include "files/FileIdentity.h"
#include "files/FileStabilizer.h"
#include "files/FolderWatcher.h"
#include "files/NamingPipeline.h"
#include "files/ProcessedMarker.h"
#include "files/Renamer.h"
#include "model/AppLogger.h"
#include "model/AppSettings.h"
#include "model/Batch.h"
#include "model/FolderEventTask.h"
#include "model/Job.h"
#include "model/JobQueue.h"
#include "model/Notifier.h"
#include "model/PendingProposal.h"
#include "naming/FoundationNameGenerator.h"
#include "platform/FileOperations.h"
#include "platform/Uuid.h"
#include "platform/ModelServer.h"
#include "store/MainContext.h"

#include <QObject>
#include <QPointer>

#include <qcorotask.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

namespace lumaro {

class FolderPicker;
class SleepMonitor;

class AppModel : public QObject {
    Q_OBJECT

public:
    using Availability = FoundationNameGenerator::Availability;

    // What the application fixes and a test may change.
    struct Options {
        // Quiet period 2 s, poll interval 0.5 s, timeout 120 s.
        FileStabilizer stabilizer;
        // What the pipeline reads files through; null for the confined reading worker.
        std::shared_ptr<const Summarizing> summarizer;
        // Null for the application's logger.
        const AppLogger* logger = nullptr;
    };

    // The store's main context and the notifier outlive the model; the settings are those of
    // the standard file unless given.
    AppModel(MainContext& context, Notifier& notifier, AppSettings settings = AppSettings(),
        QObject* parent = nullptr);
    AppModel(MainContext& context, Notifier& notifier, AppSettings settings, Options options,
        QObject* parent = nullptr);
    // Stops the job worker and waits for the job in hand to give up.
    ~AppModel() override;

    // Proposals for new files waiting for the user, oldest first.
    [[nodiscard]] const std::vector<PendingProposal>& pending() const { return pending_; }
    void setPending(std::vector<PendingProposal> value);
    // The file whose proposal is being made now.
    [[nodiscard]] const std::optional<std::string>& processingName() const { return processingName_; }
    void setProcessingName(std::optional<std::string> value);
    // The current analysis of a folder's existing files.
    [[nodiscard]] const std::shared_ptr<Batch>& batch() const { return batch_; }
    void setBatch(std::shared_ptr<Batch> value);
    // Whether the local model can be used, or the French reason why not.
    [[nodiscard]] const Availability& modelStatus() const { return modelStatus_; }
    // The one error text of the menu window, until the user clears it.
    [[nodiscard]] const std::optional<std::string>& lastError() const { return lastError_; }
    void setLastError(std::optional<std::string> value);
    // Watching paused by the user.
    [[nodiscard]] bool paused() const { return paused_; }

    [[nodiscard]] MainContext& context() { return context_; }
    [[nodiscard]] AppSettings& settings() { return settings_; }
    [[nodiscard]] Notifier& notifier() { return notifier_; }
    [[nodiscard]] const Renamer& renamer() const { return renamer_; }
    [[nodiscard]] const FileStabilizer& stabilizer() const { return stabilizer_; }

    // Saves the main context. A failure is logged and shown as "Journal non enregistré : "
    // followed by the store's text; the changes stay staged for the next save. Returns
    // whether the save reached the disk.
    bool save();
    // Every watched folder, oldest addedAt first; a failed fetch gives none.
    [[nodiscard]] std::vector<std::shared_ptr<WatchedFolder>> fetchFolders();

    // Asks the model server of the settings whether titles can come from it (off the main
    // thread, up to a couple of seconds), stores the answer in modelStatus and, when the model
    // is there, asks the server to load it.
    QCoro::Task<> refreshModelStatus();
    // The model server the settings name, made afresh so a changed setting applies at once.
    [[nodiscard]] std::shared_ptr<ModelServer> makeModelServer() const;

    // Where a watched folder's bookmark leads now. A stale bookmark is renewed and a moved
    // folder's path updated, and the record saved when it has unsaved changes. Nothing when
    // the bookmark cannot be resolved; the caller reports.
    [[nodiscard]] std::optional<std::filesystem::path> resolveBookmark(WatchedFolder& folder);
    // Runs operation inside the access of the first watched folder (oldest first) that holds
    // folderPath, and without any when none does or its bookmark does not resolve; the access
    // is ended afterwards, also when the operation throws, which passes on.
    template <class Operation>
    auto withFolderScope(const std::string& folderPath, Operation&& operation) -> decltype(operation());

    // Files being processed now or waiting as a pending proposal, and files renamed in this
    // run whose processed marker could not be written.
    std::unordered_set<FileIdentity> inFlight;
    std::unordered_set<FileIdentity> unmarked;

    // --- The job queue, the road of a new file and pending proposals ---

    // One entry of the job queue: a watched folder's new file, or an existing file of a batch.
    using Job = lumaro::Job;

    // Makes the queue and starts its one consumer, which handles one job to the end before
    // the next, in queue order. Once, at start-up; a second call does nothing.
    void startWorker();
    // Appending never waits and never fails; jobs queued before the worker starts wait for it.
    void enqueueWatched(std::filesystem::path url, const Uuid& folderID);
    void enqueueExisting(std::filesystem::path url, std::shared_ptr<Batch> batch, bool retry);
    // Jobs waiting, and whether one is being handled now.
    [[nodiscard]] std::size_t queuedJobs() const { return queue_.size(); }
    [[nodiscard]] bool handlingJob() const { return handlingJob_; }

    // A pipeline from the current settings: the "template" pattern, the model's titles when
    // modelStatus says it is available (through the "modelEndpoint" and "modelName"
    // settings), the current locale, 60 characters and 255 bytes, reading through the
    // summariser the model holds.
    [[nodiscard]] NamingPipeline makePipeline() const;
    // The folder when it may be worked on: not paused, and the first folder with this id
    // that is enabled.
    [[nodiscard]] std::shared_ptr<WatchedFolder> activeFolder(const Uuid& folderID);
    // The road of one new file of a watched folder, from the checks to the rename, the
    // pending proposal or the "skipped" marker. Never fails.
    QCoro::Task<> processWatched(std::filesystem::path url, Uuid folderID);

    // Identifiers are taken by value: a caller may pass one held in the list these change.
    // A copy of the pending proposal with this id; when there is none, its notification is
    // withdrawn and lastError says the proposal is out of date.
    [[nodiscard]] std::optional<PendingProposal> currentPending(Uuid id);
    // Renames the file to the proposal's base name, or to the base name of an edited title.
    // A failed rename or an empty title keeps the proposal pending.
    void accept(Uuid id, const std::optional<std::string>& title = std::nullopt);
    // Drops the proposal and marks its file "ignored" (when it still is the proposal's file).
    void ignore(Uuid id);
    void ignoreAll();
    // Drops every entry with this id, frees its file for later jobs and withdraws its
    // notification, found or not.
    void removePending(Uuid id);

    // --- The batch of a folder's existing files ---------------------------------------------
    // One batch at a time: the folder is listed and sorted at once, its candidates are read one
    // job at a time through the same queue as new files, and nothing is renamed before the user
    // applies the items. Everything runs on the main thread; only a batch job waits.

    // Lists and sorts the folder and queues its candidates. Does nothing while a batch is shown,
    // even a finished one; a bookmark that no longer resolves only sets lastError.
    void analyseExisting(WatchedFolder& folder);
    // Queues these files for the batch, in order, and revives a stopped batch.
    void enqueue(
        const std::vector<std::filesystem::path>& urls, const std::shared_ptr<Batch>& batch, bool retry);
    // Queues the files left aside as well named (true) or, read again despite their marker,
    // those an earlier pass found no title for (false).
    void analyseAlso(bool wellNamed);
    // The road of an existing file of a batch: an item, the "skipped" marker when the pipeline
    // finds nothing, a count when it fails. Never fails.
    QCoro::Task<> processExisting(std::filesystem::path url, std::shared_ptr<Batch> batch, bool retry);
    // Jobs of the batch still queued are then only counted.
    void stopBatch();
    // Stops the batch, ends the folder's access it opened and lets a new analysis start.
    void closeBatch();
    // The name applying the item would give, without collision number; nothing when its edited
    // title cleans to nothing.
    [[nodiscard]] std::optional<std::string> previewName(const Batch::Item& item) const;
    // Commits every selected proposed item, first to last, with the batch's id in its record;
    // one failure never stops the others.
    void applyBatch();
    // Takes back the batch's done records, newest first, and proposes every renamed item again.
    void undoBatch();
    // --- end of the batch ---------------------------------------------------------------------

    [[nodiscard]] const AppLogger& logger() const { return logger_; }

    // --- Commit, undo and recovery of renames -------------------------------------------
    // The history never loses a rename: the record is saved "pending" before the file is
    // touched, then settled by what the rename did; the next start settles what a crash left.
    // All of it runs on the main thread, with a few system calls each.

    // What a commit did: the file renamed (with its settled record), its name already the
    // one asked for (no record kept), or a failure (the text is in lastError).
    struct CommitOutcome {
        enum class Kind { committed, unchanged, failed };
        Kind kind = Kind::failed;
        std::shared_ptr<RenameRecord> record; // only when committed: status done, the name it now bears

        [[nodiscard]] static CommitOutcome committed(std::shared_ptr<RenameRecord> record)
        {
            return { Kind::committed, std::move(record) };
        }
        [[nodiscard]] static CommitOutcome unchanged() { return { Kind::unchanged, nullptr }; }
        [[nodiscard]] static CommitOutcome failed() { return { Kind::failed, nullptr }; }
    };

    // Gives the proposal's file the name made of baseName and its extension, numbered when
    // the name is taken. When the pending record cannot be saved the file is not touched and
    // the outcome is failed, so no rename ever happens that the history does not know.
    CommitOutcome commitRename(const Proposal& proposal, const std::string& baseName, bool automatic,
        std::optional<Uuid> batchID = std::nullopt);
    // Gives a done record's file its first name back, inside its folder's access; any other
    // status does nothing. A refusal changes nothing stored and shows "Annulation impossible : ".
    void undo(RenameRecord& record);
    // The undo of the record with this id; nothing when no record has it.
    void undo(const Uuid& recordID);
    // Settles every record an interrupted run left pending: done under the name the file is
    // found with, else failed "Interrompu". A found file without a marker gets its "renamed"
    // marker. One save at the end, also when there was nothing to settle.
    void recoverInterruptedRenames();
    // Where the file with this identity is: under the record's newName, else the first entry
    // of the record's folder that is it; nothing when none is (or the folder cannot be read).
    [[nodiscard]] std::optional<std::filesystem::path> locateFile(const RenameRecord& record,
        const FileIdentity& identity) const;
    // The file-system calls of commits, undos, recovery and the folder watchers started from
    // now on: the system's unless a test gives others (a volume without user attributes,
    // say). They must outlive the model.
    void setFileOperations(const FileOperations& files) { fileOperations_ = &files; }

private:
    [[nodiscard]] Renamer commitRenamer() const;
    void settleCommitFailure(RenameRecord& record, const std::string& currentName, const std::string& description);
    void settleInterrupted(RenameRecord& record);

    const FileOperations* fileOperations_ = &FileOperations::system();
    // --- end of commit, undo and recovery -------------------------------------------------

public:
    // --- Watched folders, start-up, pause and wake ------------------------------------------
    // One watcher per watched folder, each with a task that turns every entry it reports into
    // a watched job. Failures are shown through lastError, never thrown.

    // The rest of the start-up, once after construction and before any window shows: the
    // notifier's answers reach this model, an earlier run's proposal notifications go, the
    // permission to notify is asked (and only logged), the worker starts, interrupted renames
    // are settled, the model's status is read, the enabled folders are watched unless paused,
    // and each wake that sleepMonitor reports makes every watcher rescan. A second call does
    // nothing.
    void start(const SleepMonitor* sleepMonitor = nullptr);
    // The panel through which the user adds a folder; the application gives the desktop's.
    // Must outlive the model; none: adding through the panel does nothing.
    void setFolderPicker(FolderPicker* picker) { folderPicker_ = picker; }
    // Lets the user choose a folder, opening in startingAt when given, and adds it.
    void chooseFolder(const std::optional<std::filesystem::path>& startingAt = std::nullopt);
    // Saves a new record for the folder and watches it unless paused. A folder already
    // recorded under the same path, enabled or not, changes nothing and shows nothing.
    void addFolder(const std::filesystem::path& url);
    // Watches the folder inside its access; nothing when it is watched already.
    void startWatching(WatchedFolder& folder);
    // Ends the folder's watcher, its task and its access; nothing when it is not watched.
    void stopWatching(const Uuid& folderID);
    // Stores the switch, saves, and starts (unless paused) or stops the folder's watcher.
    void setFolder(WatchedFolder& folder, bool enabled);
    // Stops watching, drops the folder's pending proposals with their notifications and
    // deletes the record; the folder's history stays.
    void removeFolder(const std::shared_ptr<WatchedFolder>& folder);
    [[nodiscard]] bool isWatching(const WatchedFolder& folder) const { return watchers_.contains(folder.id()); }
    // The folder's watcher ended by itself: the folder was deleted or moved away. Its record
    // stays enabled; it is watched again at the next start of its watcher.
    void watcherEnded(const Uuid& folderID);
    // How often watchers started from now on scan their folder besides inotify's reports
    // (30 s unless a test sets it).
    void setRescanInterval(std::chrono::nanoseconds interval) { rescanInterval_ = interval; }
    // Whether an entry's content is on this computer: always, on Linux.
    [[nodiscard]] static bool isFileLocal(const std::filesystem::path& url);

    // Stores the switch under "paused" and stops or starts every watcher, also when the value
    // does not change; the views hear of it only when it does.
    void setPaused(bool value);
    void stopAllWatchers();
    // Starts every enabled folder that has no watcher, oldest first.
    void startAllWatchers();
    // After a wake from sleep: every running watcher scans its folder at once.
    void handleWake();

private:
    struct Watching {
        std::unique_ptr<FolderWatcher> watcher;
        std::filesystem::path url; // where the folder's access was opened
        std::unique_ptr<FolderEventTask> task;
    };
    // Ends one entry taken out of watchers_: the watcher, its task, then the access.
    static void endWatching(Watching& watching);
    void logNotificationPermission();

    std::map<Uuid, Watching> watchers_;
    FolderPicker* folderPicker_ = nullptr;
    std::chrono::nanoseconds rescanInterval_ = std::chrono::seconds(30);
    bool started_ = false;
    // A task the model started and must see end before its fields go.
    struct OwnedTask {
        std::optional<QCoro::Task<>> task;
        ~OwnedTask()
        {
            if (task && !task->isReady())
                QCoro::waitFor(*task);
        }
    };
    // --- end of watched folders, start-up, pause and wake -----------------------------------

signals:
    // The user chose to edit a proposal from a notification that cannot take text: the menu
    // window shows that proposal's row in edit mode.
    void editRequested(const lumaro::Uuid& proposalID);

signals:
    // After each job of the queue, whatever its end.
    void jobFinished();
    void pendingChanged();
    void processingNameChanged();
    void batchChanged();
    void modelStatusChanged();
    void lastErrorChanged();
    void pausedChanged();

protected:
    void setModelStatus(Availability value);
    // Stores the switch without acting on it; the first value read at creation goes here.
    void storePaused(bool value);

private:
    // The folder whose access an operation on folderPath runs in, opened; nothing when none.
    [[nodiscard]] std::optional<std::filesystem::path> openFolderScope(const std::string& folderPath);
    static void closeFolderScope(const std::filesystem::path& folder);

    MainContext& context_;
    Notifier& notifier_;
    AppSettings settings_;
    const Renamer renamer_ { NamingPolicy { 60, 255 }, 99 };
    const FileStabilizer stabilizer_;

    std::vector<PendingProposal> pending_;
    std::optional<std::string> processingName_;
    std::shared_ptr<Batch> batch_;
    Availability modelStatus_ = Availability::available();
    std::optional<std::string> lastError_;
    bool paused_ = false;

    // --- The job queue, the road of a new file and pending proposals ---
    QCoro::Task<> runWorker();
    // What a fresh pipeline made of one file, read off the main thread. A failure (a reader's
    // error, a worker that crashed or missed its deadline) comes back as its text, never thrown.
    struct Reading {
        std::optional<PipelineOutcome> outcome;
        std::string failure;
    };
    QCoro::Task<Reading> readFile(std::filesystem::path url, std::stop_token stop);
    void stopWorker();
    // The road's steps after the pipeline answered.
    void settleOutcome(const PipelineOutcome& outcome, const std::filesystem::path& url, const FileIdentity& identity,
        const Uuid& folderID);
    // Commits a proposal of an automatic folder and tells of the rename when the user wants.
    void renameAutomatically(const Proposal& proposal);
    // Writes a marker of the road or of an ignored proposal, only on the file it was meant
    // for; any failure is silently skipped.
    static void markHandled(const std::filesystem::path& url, const std::optional<FileIdentity>& expected,
        ProcessedMarker::State state);
    void appendPending(PendingProposal proposal);

    const std::shared_ptr<const Summarizing> summarizer_;
    const AppLogger& logger_;
    JobQueue queue_;
    std::optional<QCoro::Task<>> worker_;
    bool workerRunning_ = false;
    bool handlingJob_ = false;
    std::stop_source stopSource_;
    // The start-up's reading of the model's status; last, so it is waited for first.
    OwnedTask startupStatus_;
};

template <class Operation>
auto AppModel::withFolderScope(const std::string& folderPath, Operation&& operation) -> decltype(operation())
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

// The application's one coordinator, living on the Qt main thread. It is made of parts that
// each own their state: the way to the store, the folders' access, the model's status, the
// reading of a file, commit, undo and recovery, the pending proposals, the watched folders,
// the road of a new file, the batch and the job worker. The coordinator shows the windows
// what they draw as observable values (each with its change signal, silent when an equal
// value is assigned) and offers the operations they call; nothing else of it is reachable.
// No operation throws: a failure is reported in French through lastError.
//
// Nothing here is touched off the main thread; waits (the model's status, reading a file)
// run on the thread pool and are awaited by coroutines on the main thread. Each long
// operation is a task owned by the part that runs it, and every coroutine checks after each
// wait that its part still exists. The end is shutDown(), awaited before the coordinator is
// destroyed; the destructor itself never waits.
#pragma once

#include "extraction/Summarizing.h"
#include "files/FileIdentity.h"
#include "files/FileStabilizer.h"
#include "files/NamingPipeline.h"
#include "model/AppLogger.h"
#include "model/AppSettings.h"
#include "model/Batch.h"
#include "model/BatchOperations.h"
#include "model/FileReading.h"
#include "model/FolderAccess.h"
#include "model/JobWorker.h"
#include "model/LastError.h"
#include "model/ModelStatus.h"
#include "model/NewFileRoad.h"
#include "model/Notifier.h"
#include "model/ObservedValue.h"
#include "model/PendingProposal.h"
#include "model/PendingProposals.h"
#include "model/RenameJournal.h"
#include "model/StoreAccess.h"
#include "model/WatchedFolders.h"
#include "naming/FoundationNameGenerator.h"
#include "platform/FileOperations.h"
#include "platform/Uuid.h"
#include "store/LiveQuery.h"
#include "store/MainContext.h"

#include <QObject>

#include <qcorotask.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class FolderPicker;
class SleepMonitor;

class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::vector<lumaro::PendingProposal> pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(std::optional<std::string> processingName READ processingName NOTIFY processingNameChanged)
    Q_PROPERTY(std::shared_ptr<lumaro::Batch> batch READ batch NOTIFY batchChanged)
    Q_PROPERTY(lumaro::FoundationNameGenerator::Availability modelStatus READ modelStatus NOTIFY modelStatusChanged)
    Q_PROPERTY(std::optional<std::string> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(std::string templatePattern READ templatePattern NOTIFY templatePatternChanged)
    Q_PROPERTY(bool genericOnly READ genericOnly NOTIFY genericOnlyChanged)
    Q_PROPERTY(double autoThreshold READ autoThreshold NOTIFY autoThresholdChanged)
    Q_PROPERTY(bool onboarded READ onboarded NOTIFY onboardedChanged)
    Q_PROPERTY(bool notifyAutomatic READ notifyAutomatic NOTIFY notifyAutomaticChanged)
    Q_PROPERTY(std::string settingsTab READ settingsTab NOTIFY settingsTabChanged)
    Q_PROPERTY(std::string modelEndpoint READ modelEndpoint NOTIFY modelEndpointChanged)
    Q_PROPERTY(std::string modelName READ modelName NOTIFY modelNameChanged)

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
        // When the model's status was last asked, for its re-check before a file is read;
        // null for the continuous clock.
        ModelStatus::Clock clock;
    };

    // The store's main context and the notifier outlive the model; the settings are those of
    // the standard file unless given.
    AppModel(MainContext& context, Notifier& notifier, AppSettings settings = AppSettings(),
        QObject* parent = nullptr);
    AppModel(MainContext& context, Notifier& notifier, AppSettings settings, Options options,
        QObject* parent = nullptr);
    // Never waits: after shutDown() nothing is left to wait for, and without it the job in hand
    // gets its stop request and ends at its next resumption without touching the coordinator.
    ~AppModel() override;

    // --- What the windows show ----------------------------------------------------------------

    // Proposals for new files waiting for the user, oldest first.
    [[nodiscard]] const std::vector<PendingProposal>& pending() const { return pending_.get(); }
    // The file whose proposal is being made now.
    [[nodiscard]] const std::optional<std::string>& processingName() const { return processingName_.get(); }
    // The current analysis of a folder's existing files.
    [[nodiscard]] const std::shared_ptr<Batch>& batch() const { return batch_.get(); }
    // Whether the local model can be used, or the French reason why not.
    [[nodiscard]] const Availability& modelStatus() const { return modelStatus_.get(); }
    // The one error text of the menu window, until the user clears it.
    [[nodiscard]] const std::optional<std::string>& lastError() const { return lastError_.get(); }
    // Watching paused by the user.
    [[nodiscard]] bool paused() const { return folders_.paused().get(); }
    // The settings the windows show.
    [[nodiscard]] std::string templatePattern() const { return settings_.templatePattern(); }
    [[nodiscard]] bool genericOnly() const { return settings_.genericOnly(); }
    [[nodiscard]] double autoThreshold() const { return settings_.autoThreshold(); }
    [[nodiscard]] bool onboarded() const { return settings_.onboarded(); }
    [[nodiscard]] bool notifyAutomatic() const { return settings_.notifyAutomatic(); }
    [[nodiscard]] std::string settingsTab() const { return settings_.settingsTab(); }
    [[nodiscard]] std::string modelEndpoint() const { return settings_.modelEndpoint(); }
    [[nodiscard]] std::string modelName() const { return settings_.modelName(); }
    // The history, newest first, and the watched folders, oldest first, as the store holds
    // them after each save.
    [[nodiscard]] LiveRecords& records() { return records_; }
    [[nodiscard]] LiveFolders& folders() { return liveFolders_; }
    [[nodiscard]] bool isWatching(const Uuid& folderID) const { return folders_.isWatching(folderID); }
    // Whether the file is being read, waits as a proposal, or was renamed in this run without
    // its processed marker: a watcher's report of it is then dropped.
    [[nodiscard]] bool isInHand(const FileIdentity& identity) const { return road_.isInHand(identity); }
    // Jobs waiting, and whether one is being handled now.
    [[nodiscard]] std::size_t queuedJobs() const { return worker_.queued(); }
    [[nodiscard]] bool handlingJob() const { return worker_.handling(); }
    // A pipeline from the current settings and model status, as the next job would use.
    [[nodiscard]] NamingPipeline makePipeline() const { return reading_.makePipeline(); }
    // The name applying the item would give, without collision number; nothing when its edited
    // title cleans to nothing.
    [[nodiscard]] std::optional<std::string> previewName(const Batch::Item& item) const
    {
        return batch_.previewName(item);
    }

    // --- Start-up and what the application gives --------------------------------------------

    // The rest of the start-up, once after construction and before any window shows: the
    // notifier's answers reach this model, an earlier run's proposal notifications go, the
    // permission to notify is asked (and only logged), the worker starts, the model's status
    // is read, interrupted renames are settled and only then (their folders' bookmarks being
    // resolved off the main thread) the enabled folders are watched unless paused, and each
    // wake that sleepMonitor reports makes every watcher rescan. A second call does nothing.
    void start(const SleepMonitor* sleepMonitor = nullptr);
    // Starts the job worker alone; start() does it too. A second call does nothing.
    void startWorker() { worker_.start(); }
    // The panel through which the user adds a folder; the application gives the desktop's.
    // Must outlive the model; none: adding through the panel does nothing.
    void setFolderPicker(FolderPicker* picker) { folders_.setFolderPicker(picker); }
    // The file-system calls of commits, undos, recovery and the folder watchers started from
    // now on: the system's unless a test gives others. They must outlive the model.
    void setFileOperations(const FileOperations& files);
    // How often watchers started from now on scan their folder besides inotify's reports.
    void setRescanInterval(std::chrono::nanoseconds interval) { folders_.setRescanInterval(interval); }

    // --- Operations ---------------------------------------------------------------------------

    // A failure a window met outside the coordinator (the login entry, say), for the banner,
    // with the system's cause for the log when there is one.
    void reportError(std::string text, std::string_view cause = {});
    // The banner's close button.
    void clearLastError() { lastError_.clear(); }

    // Stores the switch under "paused" and stops or starts every watcher, also when the value
    // does not change; the views hear of it only when it does.
    void setPaused(bool value);
    // After a wake from sleep: every running watcher scans its folder at once, and the model's
    // status is asked again, since its server may have stopped or started meanwhile.
    void handleWake();

    // Each setter stores the setting before it returns. One that cannot be stored leaves the
    // stored value as it was and says so through lastError; the result says whether it was
    // stored.
    bool setTemplatePattern(std::string_view pattern);
    bool setGenericOnly(bool value);
    bool setAutoThreshold(double value);
    bool setOnboarded(bool value);
    bool setNotifyAutomatic(bool value);
    bool setSettingsTab(std::string_view tab);
    bool setModelEndpoint(std::string_view endpoint);
    bool setModelName(std::string_view name);

    // Asks the model server of the settings whether titles can come from it (off the main
    // thread, up to a couple of seconds), stores the answer in modelStatus and, when the model
    // is there, asks the server to load it. The check is the coordinator's own; a newer one
    // supersedes it, and only the latest answer is stored. Each change is logged. Besides the
    // start-up and the settings, it runs at each wake and before a file is read while the
    // model is missing for a reason that can pass and the last check is over 30 s old.
    void refreshModelStatus() { modelStatus_.refresh(); }
    // Ends when the model-status check under way has ended; at once when none is.
    [[nodiscard]] QCoro::Task<> modelStatusChecked() { return modelStatus_.checked(); }

    // The orderly end, awaited before the coordinator is destroyed: the watchers stop, the
    // model-status check under way is stopped and its answer dropped, the queued jobs are
    // dropped and the job in hand gets its stop request; it ends once these have given up and
    // the start-up's settling of interrupted renames has ended.
    [[nodiscard]] QCoro::Task<> shutDown();

    // Lets the user choose a folder, opening in startingAt when given, and adds it.
    void chooseFolder(const std::optional<std::filesystem::path>& startingAt = std::nullopt)
    {
        folders_.chooseFolder(startingAt);
    }
    // Saves a new record for the folder and watches it unless paused. A folder already
    // recorded under the same path, enabled or not, changes nothing and shows nothing.
    void addFolder(const std::filesystem::path& url) { folders_.addFolder(url); }
    // Stores the folder's switch and starts (unless paused) or stops its watcher.
    void setFolderEnabled(const Uuid& folderID, bool enabled);
    // Stores the folder's mode: automatic renames, or proposals only.
    void setFolderAutomatic(const Uuid& folderID, bool automatic);
    // Stops watching, drops the folder's pending proposals with their notifications and
    // deletes the record; the folder's history stays.
    void removeFolder(const Uuid& folderID);

    // A watcher's report: the file becomes a job of the queue. Never waits, never fails.
    void enqueueWatched(std::filesystem::path url, const Uuid& folderID);

    // Renames the proposal's file to its base name, or to the base name of an edited title.
    // A failed rename or an empty title keeps the proposal pending.
    void accept(Uuid id, const std::optional<std::string>& title = std::nullopt) { pending_.accept(id, title); }
    // Drops the proposal and marks its file "ignored".
    void ignore(Uuid id) { pending_.ignore(id); }
    void ignoreAll() { pending_.ignoreAll(); }

    // Gives a done record's file its first name back once its folder's bookmark is resolved
    // off the main thread; any other status does nothing. Returns at once: the record and
    // lastError tell how it ended.
    void undo(RenameRecord& record) { journal_.startUndo(record); }
    // The undo of the record with this id; nothing when no record has it, and lastError says
    // so when the history cannot be read.
    void undo(const Uuid& recordID) { journal_.startUndo(recordID); }

    // Lists and sorts the folder off the main thread, then shows the batch and queues its
    // candidates. Does nothing while a batch is shown, even a finished one, or listed.
    void analyseExisting(const Uuid& folderID);
    // A folder is being listed for a batch that is not shown yet.
    [[nodiscard]] bool listingBatch() const { return batch_.isListing(); }
    // Queues the files left aside as well named (true) or those an earlier pass found no
    // title for (false).
    void analyseAlso(bool wellNamed) { batch_.analyseAlso(wellNamed); }
    // Jobs of the batch still queued are then only counted.
    void stopBatch() { batch_.stop(); }
    // Stops the batch, ends the folder's access it opened and lets a new analysis start.
    void closeBatch() { batch_.close(); }
    // Commits every selected proposed item, first to last; one failure never stops the others.
    // It goes file after file, the batch's renaming flag set until the end, so the windows
    // show each outcome as it comes.
    void applyBatch() { batch_.apply(); }
    // Takes back the batch's done records, newest first, and proposes every renamed item again,
    // file after file as applying does.
    void undoBatch() { batch_.undo(); }

signals:
    // The user chose to edit a proposal from a notification that cannot take text: the menu
    // window shows that proposal's row in edit mode.
    void editRequested(const lumaro::Uuid& proposalID);
    // After each job of the queue, whatever its end.
    void jobFinished();

    void pendingChanged();
    void processingNameChanged();
    void batchChanged();
    void modelStatusChanged();
    void lastErrorChanged();
    void pausedChanged();
    void templatePatternChanged();
    void genericOnlyChanged();
    void autoThresholdChanged();
    void onboardedChanged();
    void notifyAutomaticChanged();
    void settingsTabChanged();
    void modelEndpointChanged();
    void modelNameChanged();
    // A folder's watcher started or ended.
    void watchingChanged(const lumaro::Uuid& folderID);

protected:
    // For programs that show the coordinator in a given state without doing the work that
    // leads there (the windows' pictures, the windows' tests).
    void seedPending(std::vector<PendingProposal> value) { pending_.set(std::move(value)); }
    void seedProcessingName(std::optional<std::string> value) { processingName_.set(std::move(value)); }
    void seedBatch(std::shared_ptr<Batch> value) { batch_.set(std::move(value)); }
    void seedModelStatus(Availability value) { modelStatus_.set(std::move(value)); }

private:
    void connectParts();
    void logNotificationPermission();
    // Settles what an interrupted run left, then watches the enabled folders unless paused.
    QCoro::Task<> settleThenWatch();
    // Ends when the start-up's settling has ended, at once when there is none under way.
    QCoro::Task<> settled();
    QCoro::Task<> handle(Job job, std::stop_token stop);
    // Writes one setting, and reports what it changed or why it could not be written.
    template <class Read, class Write>
    bool storeSetting(Read read, Write write, void (AppModel::*changed)());

    const AppLogger& logger_;
    AppSettings settings_;
    Notifier& notifier_;
    LastError lastError_;
    ObservedValue<std::optional<std::string>> processingName_;
    StoreAccess store_;
    FolderAccess access_;
    ModelStatus modelStatus_;
    FileReading reading_;
    RenameJournal journal_;
    PendingProposals pending_;
    WatchedFolders folders_;
    NewFileRoad road_;
    BatchOperations batch_;
    // After the parts its jobs run in, so that it stops before they go.
    JobWorker worker_;
    LiveRecords records_;
    LiveFolders liveFolders_;
    bool started_ = false;
    // The start-up's settling and the watching that waits for it.
    std::optional<QCoro::Task<>> settling_;
    bool shuttingDown_ = false;
};

} // namespace lumaro

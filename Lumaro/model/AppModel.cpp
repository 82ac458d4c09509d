#include "model/AppModel.h"

#include "extraction/ReaderProcess.h"
#include "platform/SleepMonitor.h"

#include <QPointer>

namespace lumaro {

AppModel::AppModel(MainContext& context, Notifier& notifier, AppSettings settings, QObject* parent)
    : AppModel(context, notifier, std::move(settings), Options {}, parent)
{
}

AppModel::AppModel(MainContext& context, Notifier& notifier, AppSettings settings, Options options, QObject* parent)
    : QObject(parent)
    , logger_(options.logger ? *options.logger : appLogger())
    , settings_(std::move(settings))
    , notifier_(notifier)
    , store_(context, logger_, lastError_)
    , access_(store_)
    , modelStatus_(settings_, logger_, std::move(options.clock))
    , reading_(settings_, modelStatus_,
          options.summarizer ? std::move(options.summarizer) : std::make_shared<ReaderProcess>())
    , journal_(store_, access_, lastError_)
    , pending_(journal_, reading_, notifier_, lastError_)
    , folders_(store_, access_, pending_, lastError_, logger_,
          [this](const std::filesystem::path& url, const Uuid& folderID) { enqueueWatched(url, folderID); })
    , road_(NewFileRoad::Parts { settings_, folders_, reading_, journal_, pending_, notifier_, logger_, processingName_ },
          options.stabilizer)
    , batch_(BatchOperations::Parts { settings_, store_, access_, reading_, journal_, lastError_, logger_,
          processingName_, [this](Job job) { worker_.push(std::move(job)); },
          [this](const FileIdentity& identity) { return road_.isInFlight(identity); } })
    , worker_(
          [this](Job job, std::stop_token stop) { return handle(std::move(job), std::move(stop)); }, logger_)
    , records_(context)
    , liveFolders_(context)
{
    // The defaults are held in code by AppSettings, so registering them writes nothing. The
    // stored switch is taken as it stands: at creation it neither writes back nor acts.
    folders_.storePaused(settings_.paused());
    connectParts();
}

AppModel::~AppModel() = default;

void AppModel::connectParts()
{
    connect(&pending_, &ValueSignal::changed, this, &AppModel::pendingChanged);
    connect(&processingName_, &ValueSignal::changed, this, &AppModel::processingNameChanged);
    connect(&batch_, &ValueSignal::changed, this, &AppModel::batchChanged);
    connect(&modelStatus_, &ValueSignal::changed, this, &AppModel::modelStatusChanged);
    connect(&lastError_, &ValueSignal::changed, this, &AppModel::lastErrorChanged);
    connect(&folders_.paused(), &ValueSignal::changed, this, &AppModel::pausedChanged);
    connect(&folders_, &WatchedFolders::watchingChanged, this, &AppModel::watchingChanged);
    connect(&worker_, &JobWorker::jobFinished, this, &AppModel::jobFinished);
}

void AppModel::start(const SleepMonitor* sleepMonitor)
{
    if (started_)
        return;
    started_ = true;
    notifier_.setModel(this);
    notifier_.removeDeliveredProposals();
    logNotificationPermission();
    worker_.start();
    modelStatus_.refresh();
    settling_.emplace(settleThenWatch());
    if (sleepMonitor)
        connect(sleepMonitor, &SleepMonitor::woke, this, &AppModel::handleWake);
}

void AppModel::handleWake()
{
    folders_.rescanAll();
    modelStatus_.refresh();
}

QCoro::Task<> AppModel::shutDown()
{
    // No new job comes from a watcher, none starts again when the start-up's settling ends,
    // and no answer of the model lands on a coordinator that is going.
    shuttingDown_ = true;
    folders_.hold();
    folders_.stopAll();
    modelStatus_.close();
    // All asked before the first wait: nothing of the coordinator is touched after it.
    QCoro::Task<> stopping = worker_.stop();
    QCoro::Task<> checking = modelStatus_.checked();
    QCoro::Task<> settling = settled();
    co_await std::move(stopping);
    co_await std::move(checking);
    co_await std::move(settling);
}

QCoro::Task<> AppModel::settled()
{
    if (!settling_ || settling_->isReady())
        co_return;
    // The settling's own task; nothing of the coordinator is touched once it has ended.
    co_await *settling_;
}

QCoro::Task<> AppModel::settleThenWatch()
{
    // A file renamed by the interrupted run and not yet marked would be taken for new by a
    // watcher's catch-up: no watcher starts before the run is settled.
    folders_.hold();
    const QPointer<AppModel> self(this);
    QCoro::Task<> recovering = journal_.recoverInterruptedRenames();
    co_await std::move(recovering);
    if (self && !shuttingDown_)
        folders_.release();
}

void AppModel::logNotificationPermission()
{
    // The answer may come after the model is gone: it is then logged all the same.
    const QPointer<AppModel> model(this);
    notifier_.notifications().askPermission([model](bool granted, const QString& error) {
        const AppLogger& logger = model ? model->logger_ : appLogger();
        if (!granted)
            logger.notificationsFailed(error.toStdString());
        logger.notificationsAuthorized(granted);
    });
}

void AppModel::reportError(std::string text, std::string_view cause)
{
    if (!cause.empty())
        logger_.failed(text, cause);
    lastError_.report(std::move(text));
}

void AppModel::setFileOperations(const FileOperations& files)
{
    journal_.setFileOperations(files);
    folders_.setFileOperations(files);
}

void AppModel::setFolderEnabled(const Uuid& folderID, bool enabled)
{
    if (const std::shared_ptr<WatchedFolder> folder = store_.folder(folderID))
        folders_.setEnabled(*folder, enabled);
}

void AppModel::setFolderAutomatic(const Uuid& folderID, bool automatic)
{
    if (const std::shared_ptr<WatchedFolder> folder = store_.folder(folderID))
        folders_.setAutomatic(*folder, automatic);
}

void AppModel::removeFolder(const Uuid& folderID)
{
    if (const std::shared_ptr<WatchedFolder> folder = store_.folder(folderID))
        folders_.remove(folder);
}

void AppModel::analyseExisting(const Uuid& folderID)
{
    if (const std::shared_ptr<WatchedFolder> folder = store_.folder(folderID))
        batch_.analyseExisting(folder);
}

void AppModel::enqueueWatched(std::filesystem::path url, const Uuid& folderID)
{
    worker_.push(Job::watched(std::move(url), folderID));
}

QCoro::Task<> AppModel::handle(Job job, std::stop_token stop)
{
    if (auto* watched = std::get_if<Job::Watched>(&job.value)) {
        QCoro::Task<> road = road_.process(std::move(watched->url), watched->folderID, stop);
        co_await std::move(road);
    } else if (auto* existing = std::get_if<Job::Existing>(&job.value)) {
        QCoro::Task<> road = batch_.process(std::move(existing->url), std::move(existing->batch), existing->retry, stop);
        co_await std::move(road);
    }
}

} // namespace lumaro

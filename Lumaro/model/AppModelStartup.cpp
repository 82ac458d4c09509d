// The start-up after construction, the pause switch and the rescan after a wake.
#include "model/AppModel.h"

#include "files/FolderWatcher.h"
#include "platform/SleepMonitor.h"

#include <QPointer>

namespace lumaro {

// Runs once; later calls return at the flag, before the wake signal could be connected twice. The
// worker is started ahead of the watchers, so a consumer is there for the jobs they queue.
void AppModel::start(const SleepMonitor* sleepMonitor)
{
    if (started_)
        return;
    started_ = true;
    notifier_.setModel(this);
    notifier_.removeDeliveredProposals();
    logNotificationPermission();
    startWorker();
    recoverInterruptedRenames();
    // Nothing waits for this check, so the watchers start while the answer may still be pending.
    startupStatus_.task.emplace(refreshModelStatus());
    if (!paused_)
        startAllWatchers();
    if (sleepMonitor)
        connect(sleepMonitor, &SleepMonitor::woke, this, &AppModel::handleWake);
}

void AppModel::logNotificationPermission()
{
    // The answer may come after the model is gone: it is then logged all the same.
    const QPointer<AppModel> model(this);
    notifier_.notifications().askPermission([model](bool granted, const QString& error) {
        const AppLogger& logger = model ? model->logger() : appLogger();
        if (!granted)
            logger.notificationsFailed(error.toStdString());
        logger.notificationsAuthorized(granted);
    });
}

void AppModel::setPaused(bool value)
{
    settings_.setPaused(value);
    storePaused(value);
    if (value)
        stopAllWatchers();
    else
        startAllWatchers();
}

void AppModel::stopAllWatchers()
{
    std::map<Uuid, Watching> stopping = std::move(watchers_);
    // A moved-from map is valid but its content is unspecified, hence the explicit clear.
    watchers_.clear();
    for (auto& [id, watching] : stopping)
        endWatching(watching);
}

// Can be called repeatedly, since folders with a watcher are passed over. One that cannot be
// opened reports its error and the loop goes on.
void AppModel::startAllWatchers()
{
    for (const auto& folder : fetchFolders())
        if (folder->enabled() && !watchers_.contains(folder->id()))
            startWatching(*folder);
}

// Only folders with a running watcher are rescanned.
void AppModel::handleWake()
{
    for (auto& [id, watching] : watchers_)
        watching.watcher->rescan();
}

} // namespace lumaro

#include "LumaroApp.h"

#include "model/Notifier.h"
#include "platform/SleepMonitor.h"
#include "store/Store.h"
#include "ui/QtFolderPicker.h"
#include "ui/Scenes.h"

#include <QApplication>
#include <QDesktopServices>
#include <QThreadPool>
#include <QUrl>

namespace lumaro {

namespace {

    void openInDesktop(const std::filesystem::path& folder)
    {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    }

    QDBusConnection busOf(const LumaroAppOptions& options)
    {
        return options.bus ? *options.bus : QDBusConnection::sessionBus();
    }

    FileManager::OpenFolder folderOpener(LumaroAppOptions& options)
    {
        if (options.openFolder)
            return std::move(options.openFolder);
        return &openInDesktop;
    }

} // namespace

LumaroApp::LumaroApp(std::unique_ptr<Store> store, LumaroAppOptions options)
    : endsTheLoop_(options.endsTheLoop)
    , sleepMonitor_(options.hearsWakes ? std::make_unique<SleepMonitor>() : nullptr)
    , folderPicker_(options.picksFolders ? std::make_unique<QtFolderPicker>() : nullptr)
    , store_(std::move(store))
    , notifications_(std::make_unique<Notifications>(busOf(options), std::move(options.notifications)))
    , notifier_(std::make_unique<Notifier>(*notifications_))
    , model_(std::make_unique<AppModel>(
          store_->mainContext(), *notifier_, AppSettings(options.settingsFile), std::move(options.model)))
    , fileManager_(std::make_unique<FileManager>(folderOpener(options), busOf(options)))
    , scenes_(std::make_unique<ui::Scenes>(*model_, *fileManager_))
{
    // The coordinator starts (recovery, model status, watchers) before any window shows.
    model_->setFolderPicker(folderPicker_.get());
    model_->start(sleepMonitor_.get());
    QObject::connect(scenes_.get(), &ui::Scenes::quitRequested, scenes_.get(), [this] { quit(); });
    scenes_->start();
}

LumaroApp::~LumaroApp()
{
    // The windows go before the coordinator they read. The coordinator has ended its work on
    // the way out (quitInOrder); then the work left on the thread pool is let finish, and only
    // then the store closes. A commit cut short leaves its record pending, which the next
    // start settles.
    scenes_.reset();
    model_.reset();
    QThreadPool::globalInstance()->waitForDone();
    fileManager_.reset();
    notifier_.reset();
    notifications_.reset();
    store_.reset();
}

void LumaroApp::quit()
{
    if (!quitting_)
        quitting_.emplace(quitInOrder());
}

// A notification's buttons answer only the connection that posted it: those still on the
// screen go before we do. Then the coordinator stops its watchers and its worker, the job in
// hand giving up at its next wait, and the loop ends; the order of the ends is the
// destructor's. The application outlives the loop, so nothing here is gone on resuming.
QCoro::Task<> LumaroApp::quitInOrder()
{
    QCoro::Task<> withdrawing = notifications_->withdrawAnswerable();
    co_await std::move(withdrawing);
    QCoro::Task<> shuttingDown = model_->shutDown();
    co_await std::move(shuttingDown);
    if (endsTheLoop_)
        QApplication::quit();
}

} // namespace lumaro

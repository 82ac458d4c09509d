// LumaroApp: the process. It opens the store (a store that cannot be opened ends the process
// before anything is shown), makes the one coordinator, which it keeps until the end, and
// shows the scenes. Closing a window never quits; the menu window's quit button does, and so
// do SIGTERM, SIGINT and SIGHUP (a logout, `systemctl --user stop`), the same way: our
// notifications are withdrawn first, then the coordinator ends its work, then the loop ends;
// what is left is destroyed without waiting on anything.
#include "model/AppModel.h"
#include "model/Notifier.h"
#include "platform/FileManager.h"
#include "platform/NonDumpableProcess.h"
#include "platform/Notifications.h"
#include "platform/SingleInstance.h"
#include "platform/SleepMonitor.h"
#include "platform/SystemLog.h"
#include "platform/TerminationSignals.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "ui/ApplicationSetup.h"
#include "ui/QtFolderPicker.h"
#include "ui/Scenes.h"

#include <QApplication>
#include <QDesktopServices>
#include <QThreadPool>
#include <QUrl>

#include <qcorotask.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace lumaro {

namespace {

void openFolder(const std::filesystem::path& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

// Nothing is shown and nothing retried: the message goes to the journal and to standard error.
int storeFailed(const std::string& description)
{
    const std::string message = "Base de données : " + description;
    static_cast<void>(SystemLog::sendToJournal(SystemLog::Priority::error, message));
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

class LumaroApp {
public:
    LumaroApp(std::unique_ptr<Store> store, SingleInstance& instance, TerminationSignals& terminations)
        : store_(std::move(store))
        , notifications_(std::make_unique<Notifications>())
        , notifier_(std::make_unique<Notifier>(*notifications_))
        , model_(std::make_unique<AppModel>(store_->mainContext(), *notifier_))
        , fileManager_(std::make_unique<FileManager>(&openFolder))
        , scenes_(std::make_unique<ui::Scenes>(*model_, *fileManager_))
    {
        // The coordinator starts (recovery, model status, watchers) before any window shows.
        model_->setFolderPicker(&folderPicker_);
        model_->start(&sleepMonitor_);
        QObject::connect(scenes_.get(), &ui::Scenes::quitRequested, scenes_.get(), [this] { quit(); });
        QObject::connect(&terminations, &TerminationSignals::received, scenes_.get(), [this] { quit(); });
        // A second start asks this one to show its menu window.
        QObject::connect(&instance, &SingleInstance::menuWindowRequested, scenes_.get(), &ui::Scenes::showMenuWindow);
        scenes_->start();
    }

    ~LumaroApp()
    {
        // The windows go before the coordinator they read. The coordinator has ended its work
        // on the way out (quitInOrder); then the work left on the thread pool is let finish,
        // and only then the store closes. A commit cut short leaves its record pending, which
        // the next start settles.
        scenes_.reset();
        model_.reset();
        QThreadPool::globalInstance()->waitForDone();
        fileManager_.reset();
        notifier_.reset();
        notifications_.reset();
        store_.reset();
    }

private:
    // The one way out, whoever asks, and only once.
    void quit()
    {
        if (!quitting_)
            quitting_.emplace(quitInOrder());
    }

    // A notification's buttons answer only the connection that posted it: those still on the
    // screen go before we do. Then the coordinator stops its watchers and its worker, the job
    // in hand giving up at its next wait, and the loop ends; the order of the ends is the
    // destructor's. The application outlives the loop, so nothing here is gone on resuming.
    QCoro::Task<> quitInOrder()
    {
        QCoro::Task<> withdrawing = notifications_->withdrawAnswerable();
        co_await std::move(withdrawing);
        QCoro::Task<> shuttingDown = model_->shutDown();
        co_await std::move(shuttingDown);
        QApplication::quit();
    }

    SleepMonitor sleepMonitor_;
    QtFolderPicker folderPicker_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<FileManager> fileManager_;
    std::unique_ptr<ui::Scenes> scenes_;
    std::optional<QCoro::Task<>> quitting_;
};

} // namespace

} // namespace lumaro

int main(int argc, char** argv)
{
    // Before the reading worker starts: its code must not reach this process's memory.
    if (!lumaro::makeProcessNonDumpable())
        std::fprintf(stderr, "lumaro: cannot close the process to its workers\n");
    QApplication application(argc, argv);
    lumaro::ui::configureApplication(application);
    // Before the store: a second start would otherwise fail on the store's lock instead of
    // handing over to the first.
    lumaro::SingleInstance instance;
    if (instance.claim() == lumaro::InstanceRole::second)
        return 0;
    // From here a termination signal quits the orderly way; one that comes before the loop
    // runs waits in the pipe until it does.
    lumaro::TerminationSignals terminations;

    std::unique_ptr<lumaro::Store> store;
    try {
        store = std::make_unique<lumaro::Store>();
    } catch (const lumaro::StoreError& error) {
        return lumaro::storeFailed(error.description());
    } catch (const std::exception& error) {
        return lumaro::storeFailed(error.what());
    }
    lumaro::LumaroApp app(std::move(store), instance, terminations);
    return QApplication::exec();
}

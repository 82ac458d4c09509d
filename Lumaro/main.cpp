// The process: it opens the store (a store that cannot be opened ends the process before
// anything is shown), puts the application together over it and runs the loop. A second
// start hands over to the first, which shows its menu window; SIGTERM, SIGINT and SIGHUP (a
// logout, `systemctl --user stop`) quit the way the menu window's quit button does.
#include "LumaroApp.h"
#include "platform/NonDumpableProcess.h"
#include "platform/SingleInstance.h"
#include "platform/SystemLog.h"
#include "platform/TerminationSignals.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "ui/ApplicationSetup.h"
#include "ui/Scenes.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>

namespace lumaro {

namespace {

    // Nothing is shown and nothing retried: the message goes to the journal and to standard error.
    int storeFailed(const std::string& description)
    {
        const std::string message = "Base de données : " + description;
        static_cast<void>(SystemLog::sendToJournal(SystemLog::Priority::error, message));
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }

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
    lumaro::LumaroApp app(std::move(store));
    QObject::connect(
        &terminations, &lumaro::TerminationSignals::received, &app.scenes(), [&app] { app.quit(); });
    // A second start asks this one to show its menu window.
    QObject::connect(&instance, &lumaro::SingleInstance::menuWindowRequested, &app.scenes(),
        &lumaro::ui::Scenes::showMenuWindow);
    return QApplication::exec();
}

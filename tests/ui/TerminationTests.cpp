// The application itself, started from the build tree in a home of its own, on a session bus
// of the test's own with the test notification server, under the session's X display. It
// shows a proposal and an automatic rename, then gets the signal a logout or
// `systemctl --user stop` sends: it ends with status 0, having withdrawn both notifications,
// whose buttons would otherwise answer no one.
#include "appsupport/PrivateBus.h"
#include "appsupport/TestNotificationServer.h"
#include "model/AppSettings.h"
#include "platform/FolderBookmark.h"
#include "platform/NotificationLedger.h"
#include "store/Store.h"
#include "store/WatchedFolder.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryFolder.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>

namespace lumaro::testing {
namespace {

// A letter the fallback generator finds a title in.
const char* letter = "Facture d'électricité\nMadame, Monsieur, veuillez trouver ci-joint votre facture "
                     "d'électricité du mois de mars.\nMontant : 84,20 EUR\nFait à Lyon, le 12/03/2026\n";

// Room for a sanitised build on a loaded machine: the application reads through its worker
// and waits for each file to be still for two seconds.
constexpr int waitLimitMs = 120000;

class Home {
public:
    Home()
    {
        AppSettings settings(home_ / "config" / "lumaro" / "lumaro.ini");
        settings.setOnboarded(true);
        settings.setAutoThreshold(0);
        // A model server of the test's own that has no model: titles are the fallback's.
        settings.setModelEndpoint(model_.origin() + "/v1");
        Store store(home_ / "data" / "lumaro" / "lumaro.sqlite");
        addFolder(store, proposals, false);
        addFolder(store, automatic, true);
    }

    [[nodiscard]] QProcessEnvironment environment(const PrivateBus& bus) const
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        const auto set = [&](const char* name, const std::filesystem::path& path) {
            environment.insert(QString::fromLatin1(name), QString::fromStdString(path.string()));
        };
        set("HOME", home_.path());
        set("XDG_DATA_HOME", home_ / "data");
        set("XDG_CONFIG_HOME", home_ / "config");
        set("XDG_STATE_HOME", home_ / "state");
        set("XDG_CACHE_HOME", home_ / "cache");
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        // No system bus: no wake monitor, and nothing of the machine's.
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + QString::fromStdString((home_ / "no-system-bus").string()));
        return environment;
    }

    [[nodiscard]] std::filesystem::path ledger() const { return home_ / "state" / "lumaro" / "notifications.json"; }

    void drop(const std::string& folder, const std::string& name) const
    {
        std::ofstream(home_ / folder / name, std::ios::binary) << letter;
    }

    const std::string proposals = "Propositions";
    const std::string automatic = "Automatique";

private:
    void addFolder(Store& store, const std::string& name, bool isAutomatic) const
    {
        const auto path = home_ / name;
        std::filesystem::create_directories(path);
        auto folder = std::make_shared<WatchedFolder>(path, FolderBookmark::create(path).encode());
        folder->setAutomatic(isAutomatic);
        // Well before the files: whatever the file system's clock granularity, they are new.
        folder->setAddedAt(std::chrono::system_clock::now() - std::chrono::minutes(1));
        store.mainContext().insert(folder);
        store.mainContext().save();
    }

    TemporaryFolder home_;
    LoopbackHttpServer model_ {[](const HttpRequest&) { return HttpResponse::json(R"({"data":[]})"); }};
};

[[nodiscard]] bool isOurIcon(const NotifyCall& call)
{
    if (call.appIcon == QStringLiteral("lumaro"))
        return true;
    // Not installed: the file beside the program, which the server can read.
    const QUrl file(call.appIcon);
    return file.isLocalFile() && QFileInfo(file.toLocalFile()).isFile() && file.fileName() == "lumaro.svg"
        && call.hints.value(QStringLiteral("image-path")).toString() == call.appIcon;
}

TEST(Termination, EachSessionEndSignalQuitsInOrderWithdrawingOurNotifications)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(number));
        Home home;
        PrivateBus bus;
        TestNotificationServer server(bus);
        QProcess lumaro;
        lumaro.setProcessEnvironment(home.environment(bus));
        lumaro.start(QStringLiteral(LUMARO_APPLICATION), {});
        ASSERT_TRUE(lumaro.waitForStarted());
        // Once it asks what the server offers, its coordinator is about to watch the folders;
        // a file that comes before the watcher is found by its catch-up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls("GetCapabilities") > 0; }, waitLimitMs));
        home.drop(home.proposals, "scan_0001.txt");
        home.drop(home.automatic, "scan_0002.txt");
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.notifies().size() >= 2; }, waitLimitMs))
            << lumaro.readAllStandardError().toStdString();
        const auto notifies = server.notifies();
        const auto proposal = std::ranges::find_if(notifies, [](const NotifyCall& call) {
            return call.actions.contains(QStringLiteral("accept"));
        });
        const auto rename = std::ranges::find_if(notifies, [](const NotifyCall& call) {
            return call.summary.startsWith(QStringLiteral("Renommé : "));
        });
        ASSERT_NE(proposal, notifies.end());
        ASSERT_NE(rename, notifies.end());
        EXPECT_TRUE(rename->actions.contains(QStringLiteral("undo")));
        EXPECT_TRUE(isOurIcon(*proposal)) << proposal->appIcon.toStdString();
        EXPECT_TRUE(isOurIcon(*rename)) << rename->appIcon.toStdString();

        ASSERT_EQ(::kill(static_cast<pid_t>(lumaro.processId()), number), 0);
        ASSERT_TRUE(lumaro.waitForFinished(waitLimitMs)) << "the application did not end";

        const std::string standardError = lumaro.readAllStandardError().toStdString();
        EXPECT_EQ(lumaro.exitStatus(), QProcess::NormalExit) << standardError;
        EXPECT_EQ(lumaro.exitCode(), 0) << standardError;
        auto closes = server.closes();
        std::ranges::sort(closes);
        auto shown = std::vector<uint> {proposal->id, rename->id};
        std::ranges::sort(shown);
        EXPECT_EQ(closes, shown);
        const auto ledger = NotificationLedger::read(home.ledger());
        ASSERT_TRUE(ledger.has_value());
        EXPECT_TRUE(ledger->ids.empty());
    }
}

} // namespace
} // namespace lumaro::testing

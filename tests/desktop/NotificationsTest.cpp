#include "platform/Notifications.h"

#include "appsupport/PrivateBus.h"
#include "appsupport/TestNotificationServer.h"
#include "support/TemporaryFolder.h"

#include <QDBusConnectionInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace lumaro {
namespace {

using testing::PrivateBus;
using testing::TemporaryFolder;
using testing::TestNotificationServer;

const QList<NotificationAction> noActions;

// Each client is a run of the application: a connection of its own, the ledger shared.
class NotificationsTest : public ::testing::Test {
protected:
    [[nodiscard]] std::unique_ptr<Notifications> startRun(PrivateBus& on)
    {
        return std::make_unique<Notifications>(on.connection(QStringLiteral("run-%1").arg(++runs)), ledger);
    }

    // Posts and waits until the server answered, so the id is known.
    static uint postAndWait(Notifications& client, const Uuid& id, NotificationLifetime lifetime)
    {
        client.post(id, "Devis.pdf", "au lieu de « scan.pdf »", noActions, {}, lifetime);
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.serverId(id).has_value(); }));
        return client.serverId(id).value_or(0);
    }

    // CloseNotification calls reach the server in the order a client sends them, so once a
    // marker notification's close arrived, every close sent before it has arrived too.
    [[nodiscard]] std::vector<uint> closesBefore(Notifications& client, TestNotificationServer& server)
    {
        const Uuid marker = Uuid::random();
        const uint markerId = postAndWait(client, marker, NotificationLifetime::untilClosed);
        client.close(marker);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto closes = server.closes();
            return !closes.empty() && closes.back() == markerId;
        }));
        auto closes = server.closes();
        closes.pop_back();
        return closes;
    }

    TemporaryFolder state;
    const std::filesystem::path ledger = state / "lumaro" / "notifications.json";
    PrivateBus bus;
    TestNotificationServer server {bus};
    int runs = 0;
    const Uuid proposal = Uuid::random();
    const Uuid rename = Uuid::random();
};

TEST_F(NotificationsTest, AtStartTheEarlierRunsProposalsAreClosedWhenTheSameServerShowsThem)
{
    uint proposalId = 0;
    {
        auto earlier = startRun(bus);
        proposalId = postAndWait(*earlier, proposal, NotificationLifetime::closedAtNextStart);
        postAndWait(*earlier, rename, NotificationLifetime::untilClosed);
    }
    auto next = startRun(bus);

    next->closeEarlierRun();

    EXPECT_EQ(closesBefore(*next, server), std::vector<uint> {proposalId});
}

TEST_F(NotificationsTest, AtStartTheEarlierRunsIdsAreDroppedWhenTheServerOrBusIsAnother)
{
    const struct {
        const char* name;
        bool restartServer;
        bool anotherBus;
    } cases[] = {
        {"the server was restarted", true, false},
        {"a new login's bus", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus first;
        auto firstServer = std::make_unique<TestNotificationServer>(first);
        {
            auto earlier = startRun(first);
            postAndWait(*earlier, proposal, NotificationLifetime::closedAtNextStart);
        }
        PrivateBus second;
        PrivateBus& nextBus = c.anotherBus ? second : first;
        if (c.restartServer)
            firstServer->restart();
        TestNotificationServer secondServer(second);
        TestNotificationServer& nextServer = c.anotherBus ? secondServer : *firstServer;
        // Another program's notification now holds the id the earlier run had.
        auto other = std::make_unique<Notifications>(nextBus.connection("another-program"), state / "other.json");
        postAndWait(*other, Uuid::random(), NotificationLifetime::untilClosed);
        if (c.anotherBus) { // the same unique name on another bus: only the bus id tells them apart
            ASSERT_EQ(nextServer.uniqueName(), firstServer->uniqueName());
        }
        auto next = startRun(nextBus);

        next->closeEarlierRun();

        EXPECT_EQ(closesBefore(*next, nextServer), std::vector<uint> {});
        const auto kept = NotificationLedger::read(ledger);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->ids, std::vector<std::uint32_t> {});
    }
}

TEST_F(NotificationsTest, TheLedgerListsTheOpenProposalsWithTheirBusAndServer)
{
    auto client = startRun(bus);
    const Uuid closedLater = Uuid::random();
    const uint proposalId = postAndWait(*client, proposal, NotificationLifetime::closedAtNextStart);
    postAndWait(*client, closedLater, NotificationLifetime::closedAtNextStart);
    postAndWait(*client, rename, NotificationLifetime::untilClosed);
    client->close(closedLater);

    const auto written = NotificationLedger::read(ledger);

    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->serverName, server.uniqueName().toStdString());
    EXPECT_FALSE(written->busId.empty());
    EXPECT_EQ(written->ids, std::vector<std::uint32_t> {proposalId});
}

TEST_F(NotificationsTest, AfterTheServerRestartsOurOldIdsCloseNothing)
{
    auto client = startRun(bus);
    const uint oldId = postAndWait(*client, proposal, NotificationLifetime::closedAtNextStart);
    server.restart();
    auto other = std::make_unique<Notifications>(bus.connection("another-program"), state / "other.json");
    ASSERT_EQ(postAndWait(*other, Uuid::random(), NotificationLifetime::untilClosed), oldId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->serverId(proposal).has_value(); }));

    client->close(proposal);

    EXPECT_EQ(closesBefore(*client, server), std::vector<uint> {});
}

TEST_F(NotificationsTest, AnswersReachUsOnlyFromTheServerAndOnlyForOurNotifications)
{
    auto client = startRun(bus);
    const uint id = postAndWait(*client, proposal, NotificationLifetime::closedAtNextStart);
    std::vector<QString> heard;
    QObject::connect(client.get(), &Notifications::actionInvoked, [&](const Uuid& of, const QString& key) {
        heard.push_back((of == proposal ? "ours " : "other ") + key);
    });
    QObject::connect(client.get(), &Notifications::replied, [&](const Uuid& of, const QString& text) {
        heard.push_back((of == proposal ? "ours reply " : "other reply ") + text);
    });
    auto impostor = bus.connection("impostor");

    testing::sendNotificationSignal(impostor, "ActionInvoked", {id, QStringLiteral("accept")});
    testing::sendNotificationSignal(impostor, "NotificationReplied", {id, QStringLiteral("Faux titre")});
    // Once the impostor's own call is answered, the bus has passed its signals on already.
    (void)impostor.interface()->serviceOwner(Notifications::serviceName);
    server.sendActionInvoked(id + 100, "accept");
    server.sendActionInvoked(id, "ignore");
    server.sendNotificationReplied(id, "Devis signé");

    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard, (std::vector<QString> {"ours ignore", "ours reply Devis signé"}));
}

// The coordinator decides what an answer means; here each one must arrive exactly as sent:
// a click on the body as the "default" action rather than as an answer, a reply as typed.
TEST_F(NotificationsTest, TheServersAnswersArriveAsSent)
{
    const struct {
        const char* name;
        bool reply;
        QString sent;
    } cases[] = {
        {"a click on the body", false, QStringLiteral("default")},
        {"an empty reply", true, QString()},
        {"a reply that looks like markup", true, QStringLiteral("  <b>Devis</b> & co ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = startRun(bus);
        const uint id = postAndWait(*client, proposal, NotificationLifetime::untilClosed);
        std::vector<QString> heard;
        QObject::connect(client.get(), &Notifications::actionInvoked, [&](const Uuid&, const QString& key) {
            heard.push_back("action " + key);
        });
        QObject::connect(client.get(), &Notifications::replied, [&](const Uuid&, const QString& text) {
            heard.push_back("reply " + text);
        });

        if (c.reply)
            server.sendNotificationReplied(id, c.sent);
        else
            server.sendActionInvoked(id, c.sent);

        ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }));
        EXPECT_EQ(heard, std::vector<QString> {(c.reply ? "reply " : "action ") + c.sent});
    }
}

TEST_F(NotificationsTest, AfterTheServerRestartsAnswersToOurOldIdsAreNotOurs)
{
    auto client = startRun(bus);
    const uint oldId = postAndWait(*client, proposal, NotificationLifetime::closedAtNextStart);
    std::vector<QString> heard;
    QObject::connect(client.get(), &Notifications::actionInvoked, [&](const Uuid& of, const QString& key) {
        heard.push_back((of == proposal ? "old " : "new ") + key);
    });
    QObject::connect(client.get(), &Notifications::replied, [&](const Uuid& of, const QString& text) {
        heard.push_back((of == proposal ? "old reply " : "new reply ") + text);
    });
    server.restart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->serverId(proposal).has_value(); }));
    // The new server gives the old id to another program's notification, whose user answers it.
    auto other = std::make_unique<Notifications>(bus.connection("another-program"), state / "other.json");
    ASSERT_EQ(postAndWait(*other, Uuid::random(), NotificationLifetime::untilClosed), oldId);
    const Uuid later = Uuid::random();
    const uint laterId = postAndWait(*client, later, NotificationLifetime::closedAtNextStart);

    server.sendActionInvoked(oldId, "accept");
    server.sendNotificationReplied(oldId, "Titre d'un autre");
    server.sendActionInvoked(laterId, "ignore");

    // The server's signals come in the order it sent them: the last one closes the sequence.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<QString> {"new ignore"});
}

TEST_F(NotificationsTest, ANotificationTheUserDismissedIsNotClosedAgain)
{
    auto client = startRun(bus);
    const uint id = postAndWait(*client, proposal, NotificationLifetime::closedAtNextStart);
    std::optional<uint> reason;
    QObject::connect(client.get(), &Notifications::closed, [&](const Uuid& of, uint why) {
        if (of == proposal)
            reason = why;
    });

    server.sendNotificationClosed(id, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reason.has_value(); }));
    client->close(proposal);

    EXPECT_EQ(*reason, 2U);
    EXPECT_EQ(closesBefore(*client, server), std::vector<uint> {});
    EXPECT_EQ(NotificationLedger::read(ledger)->ids, std::vector<std::uint32_t> {});
}

TEST_F(NotificationsTest, WithoutASessionBusEverythingFailsQuietly)
{
    {
        auto earlier = startRun(bus);
        postAndWait(*earlier, proposal, NotificationLifetime::closedAtNextStart);
    }
    Notifications client(QDBusConnection(QStringLiteral("never-connected")), ledger);

    client.closeEarlierRun();
    client.post(proposal, "Devis.pdf", "au lieu de « scan.pdf »", noActions, {}, NotificationLifetime::closedAtNextStart);
    client.close(proposal);
    QTest::qWait(0);

    EXPECT_TRUE(client.capabilities().isEmpty());
    EXPECT_FALSE(client.serverInformation().has_value());
    EXPECT_FALSE(client.serverId(proposal).has_value());
    EXPECT_EQ(NotificationLedger::read(ledger)->ids, std::vector<std::uint32_t> {});
}

} // namespace
} // namespace lumaro

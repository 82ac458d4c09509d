#include "platform/Notifications.h"

#include "appsupport/PrivateBus.h"
#include "appsupport/TestNotificationServer.h"
#include "support/TemporaryFolder.h"

#include <QDBusConnectionInterface>
#include <QTest>
#include <QTimer>

#include <qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using testing::Answering;
using testing::PrivateBus;
using testing::TemporaryFolder;
using testing::TestNotificationServer;

const QList<NotificationAction> answerable {{"accept", "Accepter"},
    {"edit", "Modifier…", NotificationTextInput {"Titre", "Renommer"}}};
const QList<NotificationAction> noActions;
const QStringList replyingServer {"actions", "body", "inline-reply"};

std::vector<uint> sorted(std::vector<uint> ids)
{
    std::ranges::sort(ids);
    return ids;
}

// Each client is a run of the application: a connection of its own, the ledger shared.
class NotificationsTest : public ::testing::Test {
protected:
    [[nodiscard]] std::unique_ptr<Notifications> startRun(
        PrivateBus& on, std::chrono::milliseconds questionTimeout = 5000ms)
    {
        lastRun = QStringLiteral("run-%1").arg(++runs);
        return std::make_unique<Notifications>(on.connection(lastRun),
            NotificationsOptions {ledger, [] { return NotificationIcon {"lumaro", {}}; }, questionTimeout});
    }

    // Posts and waits until the server answered, so the id is known.
    static uint postAndWait(Notifications& client, const Uuid& id, const QList<NotificationAction>& actions = answerable)
    {
        client.post(id, "Devis.pdf", "au lieu de « scan.pdf »", actions);
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.serverId(id).has_value(); }));
        return client.serverId(id).value_or(0);
    }

    // CloseNotification calls reach the server in the order a client sends them, so once a
    // marker notification's close arrived, every close sent before it has arrived too.
    [[nodiscard]] std::vector<uint> closesBefore(Notifications& client, TestNotificationServer& on)
    {
        const Uuid marker = Uuid::random();
        const uint markerId = postAndWait(client, marker);
        client.close(marker);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto closes = on.closes();
            return !closes.empty() && closes.back() == markerId;
        }));
        auto closes = on.closes();
        closes.pop_back();
        return closes;
    }

    // A call on the last run's own connection: the server handles a connection's calls in
    // order, so once it answered, everything the run sent before has arrived.
    void fenceLastRun()
    {
        auto call = QDBusMessage::createMethodCall(Notifications::serviceName, "/org/freedesktop/Notifications",
            "org.freedesktop.Notifications", "GetServerInformation");
        ASSERT_EQ(bus.connection(lastRun).call(call).type(), QDBusMessage::ReplyMessage);
    }

    [[nodiscard]] std::vector<std::uint32_t> ledgerIds() const
    {
        const auto written = NotificationLedger::read(ledger);
        EXPECT_TRUE(written.has_value());
        return written ? written->ids : std::vector<std::uint32_t> {};
    }

    TemporaryFolder state;
    const std::filesystem::path ledger = state / "lumaro" / "notifications.json";
    PrivateBus bus;
    TestNotificationServer server {bus, replyingServer};
    int runs = 0;
    QString lastRun;
    const Uuid proposal = Uuid::random();
    const Uuid rename = Uuid::random();
};

TEST_F(NotificationsTest, AtStartTheEarlierRunsNotificationsWithActionsAreClosedWhenTheSameServerShowsThem)
{
    uint proposalId = 0;
    uint renameId = 0;
    {
        auto earlier = startRun(bus);
        proposalId = postAndWait(*earlier, proposal);
        renameId = postAndWait(*earlier, rename, {{"undo", "Annuler"}});
        postAndWait(*earlier, Uuid::random(), noActions);
    }
    auto next = startRun(bus);

    next->closeEarlierRun();

    EXPECT_EQ(sorted(closesBefore(*next, server)), sorted({proposalId, renameId}));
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
            postAndWait(*earlier, proposal);
        }
        PrivateBus second;
        PrivateBus& nextBus = c.anotherBus ? second : first;
        if (c.restartServer)
            firstServer->restart();
        TestNotificationServer secondServer(second);
        TestNotificationServer& nextServer = c.anotherBus ? secondServer : *firstServer;
        // Another program's notification now holds the id the earlier run had.
        auto other = std::make_unique<Notifications>(nextBus.connection("another-program"), state / "other.json");
        postAndWait(*other, Uuid::random());
        if (c.anotherBus) { // the same unique name on another bus: only the bus id tells them apart
            ASSERT_EQ(nextServer.uniqueName(), firstServer->uniqueName());
        }
        auto next = startRun(nextBus);

        next->closeEarlierRun();

        EXPECT_EQ(closesBefore(*next, nextServer), std::vector<uint> {});
        next.reset();
        EXPECT_EQ(ledgerIds(), std::vector<std::uint32_t> {});
    }
}

TEST_F(NotificationsTest, TheLedgerListsTheShownNotificationsWithActionsWithTheirBusAndServer)
{
    auto client = startRun(bus);
    const Uuid closedLater = Uuid::random();
    const uint proposalId = postAndWait(*client, proposal);
    const uint renameId = postAndWait(*client, rename, {{"undo", "Annuler"}});
    postAndWait(*client, closedLater);
    postAndWait(*client, Uuid::random(), noActions);
    client->close(closedLater);
    const auto owner = server.uniqueName().toStdString();

    // As a crash leaves it: what the run last knew.
    client.reset();
    const auto written = NotificationLedger::read(ledger);

    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->serverName, owner);
    EXPECT_FALSE(written->busId.empty());
    EXPECT_EQ(sorted(written->ids), sorted({proposalId, renameId}));
}

TEST_F(NotificationsTest, AfterTheServerRestartsOurOldIdsCloseNothing)
{
    auto client = startRun(bus);
    const uint oldId = postAndWait(*client, proposal);
    server.restart();
    auto other = std::make_unique<Notifications>(bus.connection("another-program"), state / "other.json");
    ASSERT_EQ(postAndWait(*other, Uuid::random()), oldId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->serverId(proposal).has_value(); }));

    client->close(proposal);

    EXPECT_EQ(closesBefore(*client, server), std::vector<uint> {});
}

TEST_F(NotificationsTest, AnswersReachUsOnlyFromTheServerAndOnlyForOurNotificationsAndTheirFields)
{
    auto client = startRun(bus);
    const uint id = postAndWait(*client, proposal);
    const uint withoutField = postAndWait(*client, rename, {{"undo", "Annuler"}});
    std::vector<QString> heard;
    QObject::connect(client.get(), &Notifications::actionInvoked, [&](const Uuid& of, const QString& key) {
        heard.push_back((of == proposal ? "ours " : "other ") + key);
    });
    QObject::connect(client.get(), &Notifications::replied, [&](const Uuid& of, const QString& key, const QString& text) {
        heard.push_back((of == proposal ? "ours reply " : "other reply ") + key + " " + text);
    });
    auto impostor = bus.connection("impostor");

    testing::sendNotificationSignal(impostor, "ActionInvoked", {id, QStringLiteral("accept")});
    testing::sendNotificationSignal(impostor, "NotificationReplied", {id, QStringLiteral("Faux titre")});
    // Once the impostor's own call is answered, the bus has passed its signals on already.
    (void)impostor.interface()->serviceOwner(Notifications::serviceName);
    server.sendActionInvoked(id + 100, "accept");
    server.sendNotificationReplied(withoutField, "Titre sans champ");
    server.sendActionInvoked(id, "ignore");
    server.sendNotificationReplied(id, "Devis signé");

    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard, (std::vector<QString> {"ours ignore", "ours reply edit Devis signé"}));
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
        const uint id = postAndWait(*client, proposal);
        std::vector<QString> heard;
        QObject::connect(client.get(), &Notifications::actionInvoked, [&](const Uuid&, const QString& key) {
            heard.push_back("action " + key);
        });
        QObject::connect(client.get(), &Notifications::replied, [&](const Uuid&, const QString&, const QString& text) {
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
    const uint oldId = postAndWait(*client, proposal);
    std::vector<QString> heard;
    QObject::connect(client.get(), &Notifications::actionInvoked, [&](const Uuid& of, const QString& key) {
        heard.push_back((of == proposal ? "old " : "new ") + key);
    });
    QObject::connect(client.get(), &Notifications::replied, [&](const Uuid& of, const QString&, const QString& text) {
        heard.push_back((of == proposal ? "old reply " : "new reply ") + text);
    });
    server.restart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->serverId(proposal).has_value(); }));
    // The new server gives the old id to another program's notification, whose user answers it.
    auto other = std::make_unique<Notifications>(bus.connection("another-program"), state / "other.json");
    ASSERT_EQ(postAndWait(*other, Uuid::random()), oldId);
    const Uuid later = Uuid::random();
    const uint laterId = postAndWait(*client, later);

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
    const uint id = postAndWait(*client, proposal);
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
    client.reset();
    EXPECT_EQ(ledgerIds(), std::vector<std::uint32_t> {});
}

TEST_F(NotificationsTest, WithoutASessionBusEverythingFailsQuietly)
{
    {
        auto earlier = startRun(bus);
        postAndWait(*earlier, proposal);
    }
    {
        Notifications client(QDBusConnection(QStringLiteral("never-connected")), ledger);

        client.closeEarlierRun();
        client.post(proposal, "Devis.pdf", "au lieu de « scan.pdf »", answerable);
        client.close(proposal);
        // The earlier run's ids cannot be closed and are forgotten.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto written = NotificationLedger::read(ledger);
            return written && written->ids.empty();
        }));

        EXPECT_TRUE(client.capabilities().isEmpty());
        EXPECT_FALSE(client.serverInformation().has_value());
        EXPECT_FALSE(client.serverId(proposal).has_value());
    }
    EXPECT_EQ(ledgerIds(), std::vector<std::uint32_t> {});
}

// The only way the server answers its questions is a timer of the client's event loop: a
// client that waited for the answer inside post() would hold the loop, post without knowing
// what the server offers, and send the bodies unescaped and the field as a plain button.
TEST_F(NotificationsTest, PostsMadeBeforeTheServerAnswersWaitWithoutHoldingTheLoopAndGoInOrder)
{
    server.setCapabilities({"actions", "body", "body-markup", "inline-reply"});
    server.setAnswering(Answering::questionsHeld);
    auto client = startRun(bus);
    QTimer::singleShot(0, [&] { server.answerHeldQuestions(); });

    client->post(proposal, "Devis <EDF>.pdf", "au lieu de « scan <1>.pdf »", answerable);
    client->post(rename, "Renommé : Bail & co.pdf", "scan <2>.pdf", {{"undo", "Annuler"}});
    ASSERT_TRUE(server.waitForNotifies(2));

    const auto calls = server.notifies();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].summary, "Devis <EDF>.pdf");
    EXPECT_EQ(calls[0].body, "au lieu de « scan &lt;1&gt;.pdf »");
    EXPECT_EQ(calls[0].actions, QStringList({"accept", "Accepter", "inline-reply", "Modifier…"}));
    EXPECT_EQ(calls[1].summary, "Renommé : Bail & co.pdf");
    EXPECT_EQ(calls[1].body, "scan &lt;2&gt;.pdf");
    EXPECT_EQ(server.calls("GetCapabilities"), 1U);
}

TEST_F(NotificationsTest, AServerThatNeverAnswersCostsOneWaitAndANewOwnerIsAskedAgain)
{
    server.setCapabilities({"actions", "body-markup"});
    server.setAnswering(Answering::never);
    auto client = startRun(bus, 300ms);
    std::optional<std::pair<bool, QString>> permission;
    client->askPermission([&](bool granted, const QString& error) { permission.emplace(granted, error); });

    const char* titles[] = {"Un.pdf", "Deux.pdf", "Trois.pdf", "Quatre.pdf", "Cinq.pdf"};
    for (const char* title : std::span(titles).first(3))
        client->post(Uuid::random(), title, "scan <1>.pdf", answerable);
    ASSERT_TRUE(server.waitForNotifies(3));
    // Asked once more later, to a server already known to say nothing: no new question.
    for (const char* title : std::span(titles).last(2))
        client->post(Uuid::random(), title, "scan <1>.pdf", answerable);
    ASSERT_TRUE(server.waitForNotifies(5));

    std::vector<QString> summaries;
    for (const auto& call : server.notifies())
        summaries.push_back(call.summary);
    EXPECT_EQ(summaries, std::vector<QString>(std::begin(titles), std::end(titles)));
    // What it offers is unknown: bodies go as they are.
    EXPECT_EQ(server.notifies().front().body, "scan <1>.pdf");
    EXPECT_EQ(server.calls("GetCapabilities"), 1U);
    EXPECT_EQ(server.calls("GetServerInformation"), 1U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return permission.has_value(); }));
    EXPECT_FALSE(permission->first);
    EXPECT_FALSE(permission->second.isEmpty());

    // A new server takes the name and answers: it is asked, and what it offers is used.
    server.setAnswering(Answering::atOnce);
    server.restart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->capabilities().contains("body-markup"); }));
    client->post(Uuid::random(), "Six.pdf", "scan <1>.pdf", answerable);
    ASSERT_TRUE(server.waitForNotifies(1));

    EXPECT_EQ(server.notifies().front().body, "scan &lt;1&gt;.pdf");
    EXPECT_GE(server.calls("GetCapabilities"), 1U);
    ASSERT_TRUE(client->serverInformation().has_value());
    EXPECT_EQ(client->serverInformation()->name, "lumaro-test-server");
}

TEST_F(NotificationsTest, AtTheEndEveryNotificationWithActionsIsWithdrawnAndNothingMoreIsPosted)
{
    auto client = startRun(bus);
    const uint proposalId = postAndWait(*client, proposal);
    const uint renameId = postAndWait(*client, rename, {{"undo", "Annuler"}});
    postAndWait(*client, Uuid::random(), noActions);
    // Posted just before the end: the server has not given its id yet.
    const Uuid last = Uuid::random();
    client->post(last, "Bail.pdf", "au lieu de « scan_0003.pdf »", answerable);

    QCoro::waitFor(client->withdrawAnswerable());
    client->post(Uuid::random(), "Trop tard.pdf", "au lieu de « scan_0004.pdf »", answerable);
    fenceLastRun();

    const auto notifies = server.notifies();
    ASSERT_EQ(notifies.size(), 4U) << "nothing is posted after the end";
    EXPECT_EQ(notifies.back().summary, "Bail.pdf");
    EXPECT_EQ(sorted(server.closes()), sorted({proposalId, renameId, notifies.back().id}));
    EXPECT_FALSE(client->serverId(last).has_value());
    client.reset();
    EXPECT_EQ(ledgerIds(), std::vector<std::uint32_t> {});
}

TEST_F(NotificationsTest, WhatTheServerDidNotWithdrawAtTheEndIsClosedAtTheNextStart)
{
    auto client = startRun(bus, 300ms);
    const uint proposalId = postAndWait(*client, proposal);
    // The server hangs before the end, and comes back for the next start.
    server.setAnswering(Answering::never);
    QCoro::waitFor(client->withdrawAnswerable());
    client.reset();
    EXPECT_EQ(ledgerIds(), std::vector<std::uint32_t> {proposalId});
    server.setAnswering(Answering::atOnce);

    auto next = startRun(bus);
    next->closeEarlierRun();

    EXPECT_EQ(closesBefore(*next, server), (std::vector<uint> {proposalId, proposalId}));
}

} // namespace
} // namespace lumaro

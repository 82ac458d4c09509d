/*
 * Posts, replaces and removes notifications through a Notifier and checks what a test server on a
 * private bus receives. The startServer helper builds the chain from the far end: server, then the
 * Notifications client, then the Notifier made from that client. Calls travel over the bus
 * asynchronously, so the tests wait for a count of calls on the server, or for serverId() on the
 * client, before they read results. The last test leaves the server out and builds its own client.
 */
#include "model/Notifier.h"

#include "appsupport/PrivateBus.h"
#include "appsupport/TestNotificationServer.h"
#include "support/TemporaryFolder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace lumaro {
namespace {

using testing::NotifyCall;
using testing::PrivateBus;
using testing::TemporaryFolder;
using testing::TestNotificationServer;

// Capability words a server announces. The cases below combine them to change the expected
// actions, hints and body.
const QString inlineReply = QStringLiteral("inline-reply");
const QString bodyMarkup = QStringLiteral("body-markup");
// With an empty second field the icon goes out by name alone, and no image-path hint is expected.
const NotificationIcon installedIcon {"lumaro", {}};
// With an image path set, the same URL is expected twice: as appIcon and as the image-path hint.
const NotificationIcon builtIcon {"file:///srv/lumaro/build/Lumaro/lumaro.svg", "file:///srv/lumaro/build/Lumaro/lumaro.svg"};

// A server that offers these capabilities on a bus of the test's own, and our client on it.
class NotifierTest : public ::testing::Test {
protected:
    // Builds a fresh server, client and notifier, so a test may call it once per case. The clients
    // of one test share the same state file. "actions" is put before the given words:
    // startServer({bodyMarkup}) announces "actions", "body-markup".
    void startServer(QStringList capabilities, NotificationIcon icon = installedIcon)
    {
        capabilities.prepend(QStringLiteral("actions"));
        server = std::make_unique<TestNotificationServer>(bus, capabilities);
        // The lambda takes the icon by value, because it can be called after startServer has
        // returned and the parameter is gone.
        notifications = std::make_unique<Notifications>(bus.connection("client"),
            NotificationsOptions {state / "notifications.json", [icon] { return icon; }});
        notifier = std::make_unique<Notifier>(*notifications);
    }

    // Waits for the first call, then checks that it is the only one so far. It uses EXPECT since
    // ASSERT cannot be used in a function that returns a value. If nothing came, the caller gets a
    // default NotifyCall instead of reading the front of an empty vector.
    [[nodiscard]] NotifyCall onlyNotify() const
    {
        EXPECT_TRUE(server->waitForNotifies(1));
        const auto calls = server->notifies();
        EXPECT_EQ(calls.size(), 1U);
        return calls.empty() ? NotifyCall {} : calls.front();
    }

    // Members are destroyed in reverse order: the notifier goes before its client, the client
    // before the server, and the bus and the folder outlast them all. Keep this order when adding
    // members.
    TemporaryFolder state;
    PrivateBus bus;
    std::unique_ptr<TestNotificationServer> server;
    std::unique_ptr<Notifications> notifications;
    std::unique_ptr<Notifier> notifier;
    // Drawn once per test, so the cases of a loop post under the same two identifiers.
    const Uuid proposal = Uuid::random();
    const Uuid record = Uuid::random();
};

// One row of the table: what the server offers, which icon is used and what is posted, then the
// arguments the server must receive.
struct NotifyCase {
    const char* name;
    QStringList capabilities;
    NotificationIcon icon;
    // Both identifiers are passed so that proposals and renames fit one signature; each poster
    // ignores the one it doesn't need.
    std::function<void(Notifier&, const Uuid& proposal, const Uuid& record)> post;
    QString summary;
    QString body;
    QStringList actions;
    // Hints expected on top of the two that every case carries.
    QVariantMap extraHints;
};

// Names with markup characters: shown as text, the body escaped only for servers that read markup.
void postProposal(Notifier& notifier, const Uuid& proposal, const Uuid&)
{
    notifier.notifyProposal(proposal, "2024-03 Facture <EDF> & Co.pdf", "IMG_4521 <b>&.jpeg");
}

// The new name is expected in the summary after "Renommé : ", the former name alone in the body.
void postRename(Notifier& notifier, const Uuid&, const Uuid& record)
{
    notifier.notifyRenamed(record, "Contrat <bail> & annexe.pdf", "scan <1>.pdf");
}

TEST_F(NotifierTest, SendsTheExactNotifyArgumentsForEachKindAndServer)
{
    // Actions form a flat list of pairs, key then label: "accept" is the key and "Accepter" the
    // text on the button.
    const QStringList proposalActions {"accept", "Accepter", "edit", "Modifier…", "ignore", "Ignorer"};
    // With inline reply only the key of the second pair changes, from "edit" to "inline-reply";
    // the label and the order stay.
    const QStringList replyActions {"accept", "Accepter", "inline-reply", "Modifier…", "ignore", "Ignorer"};
    const QVariantMap replyHints {{"x-kde-reply-placeholder-text", "Titre"}, {"x-kde-reply-submit-button-text", "Renommer"}};
    const QString title = "2024-03 Facture <EDF> & Co.pdf";
    const QVariantMap builtHints {{"image-path", builtIcon.imagePath}};
    // Summaries stay unescaped in every row, even where the server reads markup in bodies: there
    // <b>& becomes &lt;b&gt;&amp; in the body only. The rename row with inline reply shows that
    // the capability adds neither a reply action nor reply hints to a rename.
    const NotifyCase cases[] = {
        {"proposal, plain server", {}, installedIcon, postProposal, title, "au lieu de « IMG_4521 <b>&.jpeg »",
            proposalActions, {}},
        {"proposal, markup in bodies", {bodyMarkup}, installedIcon, postProposal, title,
            "au lieu de « IMG_4521 &lt;b&gt;&amp;.jpeg »", proposalActions, {}},
        {"proposal, inline reply", {inlineReply}, installedIcon, postProposal, title,
            "au lieu de « IMG_4521 <b>&.jpeg »", replyActions, replyHints},
        {"proposal, inline reply and markup", {inlineReply, bodyMarkup}, installedIcon, postProposal, title,
            "au lieu de « IMG_4521 &lt;b&gt;&amp;.jpeg »", replyActions, replyHints},
        {"rename, plain server", {}, installedIcon, postRename, "Renommé : Contrat <bail> & annexe.pdf",
            "scan <1>.pdf", {"undo", "Annuler"}, {}},
        {"rename, markup in bodies and inline reply", {bodyMarkup, inlineReply}, installedIcon, postRename,
            "Renommé : Contrat <bail> & annexe.pdf", "scan &lt;1&gt;.pdf", {"undo", "Annuler"}, {}},
        {"proposal, icon from the build tree", {}, builtIcon, postProposal, title,
            "au lieu de « IMG_4521 <b>&.jpeg »", proposalActions, builtHints},
        {"rename, icon from the build tree", {}, builtIcon, postRename, "Renommé : Contrat <bail> & annexe.pdf",
            "scan <1>.pdf", {"undo", "Annuler"}, builtHints},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startServer(c.capabilities, c.icon);

        c.post(*notifier, proposal, record);
        const auto call = onlyNotify();

        EXPECT_EQ(call.appName, "Lumaro");
        // In the notification protocol, 0 means that no earlier notification is replaced.
        EXPECT_EQ(call.replacesId, 0U);
        EXPECT_EQ(call.appIcon, c.icon.appIcon);
        EXPECT_EQ(call.summary, c.summary);
        EXPECT_EQ(call.body, c.body);
        EXPECT_EQ(call.actions, c.actions);
        // In the protocol, -1 leaves the display time to the server.
        EXPECT_EQ(call.expireTimeout, -1);
        QVariantMap hints {{"desktop-entry", "lumaro"}, {"suppress-sound", true}};
        hints.insert(c.extraHints);
        EXPECT_EQ(call.hints, hints);
        // QVariant compares numeric types by value, so the map comparison above would also accept
        // an integer 1. The type is checked apart because the hint must travel as a boolean.
        EXPECT_EQ(call.hints.value("suppress-sound").typeId(), QMetaType::Bool);
        // Drops this server before the next round: make_unique builds the new one before the
        // assignment frees the old, so two would otherwise share the bus for a moment.
        server.reset();
    }
}

TEST_F(NotifierTest, RemovingClosesThatNotificationOnly)
{
    startServer({});
    const Uuid other = Uuid::random();
    notifier->notifyProposal(proposal, "Devis.pdf", "scan.pdf");
    notifier->notifyProposal(other, "Bail.pdf", "scan2.pdf");
    ASSERT_TRUE(server->waitForNotifies(2));
    // Closing needs the id the server gave, and the server recording the call doesn't yet mean
    // that the client has read the reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications->serverId(other).has_value(); }));

    // An unknown identifier must send nothing. It is removed first, so that a stray close would be
    // sent ahead of the expected one and show in the list.
    notifier->remove(Uuid::random());
    notifier->remove(other);
    ASSERT_TRUE(server->waitForCloses(1));

    // Index 1 is the second post, "Bail.pdf"; the first proposal stays open.
    EXPECT_EQ(server->closes(), std::vector<uint> {server->notifies()[1].id});
}

TEST_F(NotifierTest, ANotificationRemovedBeforeItWasShownNeverStays)
{
    const struct {
        // The two moments differ in what the server sees: a post still waiting is dropped and
        // never sent, while one already sent has to be closed once its id is known.
        const char* name;
        bool serverAnsweredItsQuestions; // else the post still waits for them, unsent
    } cases[] = {{"removed while it waits to be sent", false}, {"removed before the server gave its id", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startServer({});
        if (c.serverAnsweredItsQuestions) { // shown once the answers are in: from now on posts go at once
            notifier->notifyRenamed(record, "Bail.pdf", "scan_0001.pdf");
            ASSERT_TRUE(QTest::qWaitFor([&] { return notifications->serverId(record).has_value(); }));
        }
        notifier->notifyProposal(proposal, "Devis.pdf", "scan.pdf");
        notifier->remove(proposal);
        // Proposed again at once: this one stays.
        notifier->notifyProposal(proposal, "Devis signé.pdf", "scan.pdf");

        // Only the second proposal can satisfy this, since the first was removed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return notifications->serverId(proposal).has_value(); }));
        std::vector<QString> summaries;
        for (const auto& call : server->notifies())
            summaries.push_back(call.summary);
        // Sent at once, the removed "Devis.pdf" still appears between the other two. Held back, it
        // is missing and one call remains.
        const std::vector<QString> sent = c.serverAnsweredItsQuestions
            ? std::vector<QString> {"Renommé : Bail.pdf", "Devis.pdf", "Devis signé.pdf"}
            : std::vector<QString> {"Devis signé.pdf"};
        // Stops here on a mismatch, because the lines below index into the calls.
        ASSERT_EQ(summaries, sent);
        // The late reply to the removed post must not take the place of the new post's id.
        EXPECT_EQ(notifications->serverId(proposal), server->notifies().back().id);
        if (c.serverAnsweredItsQuestions) {
            ASSERT_TRUE(server->waitForCloses(1));
            // Index 0 is the rename, index 1 the removed "Devis.pdf"; the proposal posted again at
            // index 2 must not be closed.
            EXPECT_EQ(server->closes(), std::vector<uint> {server->notifies()[1].id});
        }
        server.reset();
    }
}

TEST_F(NotifierTest, PostingAgainUnderTheSameIdentifierReplacesTheNotification)
{
    startServer({});
    notifier->notifyProposal(proposal, "Devis.pdf", "scan.pdf");
    // The first id must have come back by now, since the second post has to name it as replacesId.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications->serverId(proposal).has_value(); }));

    notifier->notifyProposal(proposal, "Devis signé.pdf", "scan.pdf");
    ASSERT_TRUE(server->waitForNotifies(2));

    const auto calls = server->notifies();
    EXPECT_EQ(calls[1].replacesId, calls[0].id);
    EXPECT_EQ(calls[1].id, calls[0].id);
}

TEST_F(NotifierTest, TheServerTellsWhatItIsAndOffers)
{
    startServer({bodyMarkup});

    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications->serverInformation().has_value(); }));
    const auto information = notifications->serverInformation();

    ASSERT_TRUE(information.has_value());
    EXPECT_EQ(information->name, "lumaro-test-server");
    EXPECT_EQ(information->vendor, "Lumaro");
    EXPECT_EQ(information->specVersion, "1.2");
    // "actions" comes first because startServer puts it there.
    EXPECT_EQ(notifications->capabilities(), QStringList({"actions", "body-markup"}));
}

// Posting and removing must do no harm when nobody on the bus answers, and a permission request
// must still get its answer, a refusal.
TEST_F(NotifierTest, WithoutAServerNothingIsOfferedAndPostingFailsQuietly)
{
    Notifications alone(bus.connection("client"), state / "notifications.json");
    Notifier lonely(alone);

    // Empty until the callback runs, which tells "no answer yet" apart from "refused".
    std::optional<bool> granted;
    alone.askPermission([&](bool answer, const QString&) { granted = answer; });
    lonely.notifyProposal(proposal, "Devis.pdf", "scan.pdf");
    lonely.remove(proposal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }));

    EXPECT_FALSE(*granted);
    EXPECT_TRUE(alone.capabilities().isEmpty());
    EXPECT_FALSE(alone.serverInformation().has_value());
}

} // namespace
} // namespace lumaro

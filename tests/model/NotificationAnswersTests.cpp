// The user's answers to real notifications on a test server: every action of a proposal's
// and of a rename's notification, inline replies, and answers that must change nothing
// (the body's default action, foreign ids, impostors, a restarted server's old ids,
// identifiers that are no identifiers).
#include "WatchFixture.h"

#include <QDBusConnectionInterface>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using testing::Road;
using testing::Watch;

// A started coordinator with one file waiting as a proposal whose notification the server shows.
class Answering : public Watch {
public:
    // Each stage waits for the one before and throws when its time runs out, because the ASSERT_
    // macros return from the function and cannot be used in a constructor. A test that gets past
    // this line has folder, file, proposal and serverId set.
    explicit Answering(QStringList capabilities = { QStringLiteral("actions"), QStringLiteral("body") })
    {
        // A server offering these takes the name, and the coordinator has heard what it offers.
        server().setCapabilities(capabilities);
        // The list is set before the restart, so the server that takes the name offers it from the
        // start. The wait below compares the whole list, order included.
        server().restart();
        Notifications& notifications = coordinator().notifications();
        if (!QTest::qWaitFor([&] { return notifications.capabilities() == capabilities; }, 10000))
            throw std::runtime_error("the server's capabilities never came");
        // Started only once the capabilities are known, since the actions of a notification depend
        // on them.
        model().start();
        folder = choose("Téléchargements");
        file = Road::write(folder, "scan_0001.txt");
        if (!waitForProposal(file))
            throw std::runtime_error("no proposal came");
        // A copy, because the pending entry goes away with the answer while the tests still need
        // its id and file name.
        proposal = pendingFor(file)->proposal;
        serverId = waitForServerId(proposal.id);
    }

    // Turns the coordinator's own id for a notification into the number the server gave it. That
    // number comes back some time after the notification is sent, so the event loop runs until it
    // is known.
    uint waitForServerId(const Uuid& id)
    {
        Notifications& notifications = coordinator().notifications();
        if (!QTest::qWaitFor([&] { return notifications.serverId(id).has_value(); }, 10000))
            throw std::runtime_error("the server never showed the notification");
        return *notifications.serverId(id);
    }

    // Runs the event loop until the server's answers sent so far have reached the
    // coordinator: a click on the body, which does nothing, goes after them.
    [[nodiscard]] bool fence()
    {
        // The spy is in place before the signal goes out, so an answer cannot pass unseen. The
        // result is false when none comes within 10 s.
        QSignalSpy answers(&coordinator().notifications(), &Notifications::actionInvoked);
        server().sendActionInvoked(serverId, QStringLiteral("default"));
        return answers.wait(10000);
    }

    // Both halves are needed: a rename shows in the missing file, while an ignored proposal leaves
    // the file where it was and shows only in the list.
    [[nodiscard]] bool stillPending() const { return pendingFor(file) != nullptr && std::filesystem::exists(file); }

    std::shared_ptr<WatchedFolder> folder;
    std::filesystem::path file;
    Proposal proposal;
    // The server's number for the notification, which its signals carry in place of the proposal's
    // Uuid.
    uint serverId = 0;
};

// Either answer uses up the fixture's only proposal, so each has a fixture of its own.
TEST(NotificationAnswers, AcceptAndIgnoreActOnTheProposal)
{
    {
        Answering answering;
        answering.server().sendActionInvoked(answering.serverId, QStringLiteral("accept"));
        // The signal crosses the bus, so its effect has to be awaited and cannot be checked at
        // once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answering.model().pending().empty(); }, 10000));
        EXPECT_FALSE(std::filesystem::exists(answering.file));
        EXPECT_TRUE(std::filesystem::exists(answering.file.parent_path() / answering.proposal.fileName()));
    }
    {
        Answering answering;
        answering.server().sendActionInvoked(answering.serverId, QStringLiteral("ignore"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answering.model().pending().empty(); }, 10000));
        // An empty list alone would not tell ignoring from accepting; the file under its first
        // name does.
        EXPECT_TRUE(std::filesystem::exists(answering.file));
        EXPECT_FALSE(answering.model().lastError());
    }
}

TEST(NotificationAnswers, AnInlineReplyIsTheTitleAsTypedAndAnEmptyOneIsRefused)
{
    {
        Answering answering({ QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("inline-reply") });
        const auto notify = answering.server().notifies().back();
        // The action is there because the server announced it; the next test runs with the default
        // capabilities, which lack it.
        EXPECT_TRUE(notify.actions.contains(QStringLiteral("inline-reply")));
        answering.server().sendNotificationReplied(answering.serverId, QStringLiteral("Relevé de compte"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answering.model().pending().empty(); }, 10000));
        EXPECT_FALSE(std::filesystem::exists(answering.file));
        // The title is looked for anywhere in the names of the folder, so whatever else the naming
        // puts around it does not matter.
        bool found = false;
        for (const auto& entry : std::filesystem::directory_iterator(answering.file.parent_path()))
            found = found || entry.path().filename().string().find("Relevé de compte") != std::string::npos;
        EXPECT_TRUE(found);
    }
    {
        Answering answering({ QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("inline-reply") });
        answering.server().sendNotificationReplied(answering.serverId, QString());
        // A refusal leaves the list as it was, so there is no change in it to wait for. The fence
        // shows that the reply has arrived.
        ASSERT_TRUE(answering.fence());
        EXPECT_TRUE(answering.stillPending());
        // An empty reply counts as an empty title, not as a missing one, which would accept the
        // proposal as it stands.
        EXPECT_EQ(answering.model().lastError(), "Titre vide.");
    }
}

// Without inline replies the title cannot be typed in the notification, so the model only emits
// editRequested with the proposal's id and leaves the proposal waiting.
TEST(NotificationAnswers, EditWithoutAnInlineReplyAsksTheMenuWindowForTheRow)
{
    Answering answering;
    QSignalSpy edits(&answering.model(), &AppModel::editRequested);
    answering.server().sendActionInvoked(answering.serverId, QStringLiteral("edit"));
    ASSERT_TRUE(edits.wait(10000));
    EXPECT_EQ(edits.front().front().value<Uuid>(), answering.proposal.id);
    EXPECT_TRUE(answering.stillPending());
}

// Each case gets a fresh fixture and is followed by the fence. Without it the checks could pass
// merely because the answer had not arrived yet.
TEST(NotificationAnswers, AnswersThatAreNotTheUsersToOurNotificationChangeNothing)
{
    struct Case {
        const char* what;
        std::function<void(Answering&)> send;
    };
    const std::vector<Case> cases {
        { "an action no notification of ours offers",
            [](Answering& a) { a.server().sendActionInvoked(a.serverId, QStringLiteral("delete")); } },
        { "undo on a proposal, which carries no record",
            [](Answering& a) { a.server().sendActionInvoked(a.serverId, QStringLiteral("undo")); } },
        { "an id that is not ours",
            [](Answering& a) { a.server().sendActionInvoked(a.serverId + 100, QStringLiteral("accept")); } },
        { "a sender that is not the server",
            [](Answering& a) {
                // A second connection to the same bus has a unique name of its own, so its signals
                // carry the right id and action but the wrong sender.
                QDBusConnection impostor = a.coordinator().bus().connection(QStringLiteral("impostor"));
                testing::sendNotificationSignal(impostor, QStringLiteral("ActionInvoked"),
                    { a.serverId, QStringLiteral("accept") });
                testing::sendNotificationSignal(impostor, QStringLiteral("NotificationReplied"),
                    { a.serverId, QStringLiteral("Faux titre") });
                // Once the impostor's own call is answered, the bus has passed its signals on.
                (void)impostor.interface()->serviceOwner(QString::fromLatin1(Notifications::serviceName));
            } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Answering answering;
        row.send(answering);
        ASSERT_TRUE(answering.fence());
        EXPECT_TRUE(answering.stillPending());
        EXPECT_FALSE(answering.model().lastError());
    }
}

TEST(NotificationAnswers, ARestartedServerReusingOurIdsCannotAcceptTheProposal)
{
    Answering answering;
    answering.server().restart();
    QSignalSpy answers(&answering.coordinator().notifications(), &Notifications::actionInvoked);
    // The new server counts from 1 again: its notification 1 is some other program's.
    answering.server().sendActionInvoked(answering.serverId, QStringLiteral("accept"));
    // A proposal notified now goes to the new server, whose answer is taken.
    const auto later = Road::write(answering.folder, "scan_0002.txt");
    ASSERT_TRUE(answering.waitForProposal(later));
    const Uuid laterId = answering.pendingFor(later)->id();
    // The new server may well hand out the number the first proposal had: if both servers count
    // from 1, both proposals get 1. Ignoring this one must then drop the later proposal and not
    // the first.
    const uint laterServerId = answering.waitForServerId(laterId);
    // This answer also serves as the fence: it follows the stale accept from the same sender, so
    // once it has taken effect the stale one has been delivered too.
    answering.server().sendActionInvoked(laterServerId, QStringLiteral("ignore"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answering.pendingFor(later) == nullptr; }, 10000));
    EXPECT_TRUE(answering.stillPending());
}

// With the threshold at 0 and the folder automatic, the file is renamed without anyone accepting
// it. The notification that offers undo has to be asked for with setNotifyAutomatic.
TEST(NotificationAnswers, UndoGivesAnAutomaticRenameItsFirstNameBack)
{
    Watch watch;
    watch.model().setAutoThreshold(0);
    watch.model().setNotifyAutomatic(true);
    watch.model().start();
    const auto folder = watch.choose("Automatique");
    // Set before the file is written, so the file is handled under the automatic setting.
    watch.model().setFolderAutomatic(folder->id(), true);
    const auto file = Road::write(folder, "scan_0003.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !std::filesystem::exists(file); }, 60000));
    const auto records = watch.coordinator().context().fetchRecords();
    ASSERT_EQ(records.size(), 1U);
    Notifications& notifications = watch.coordinator().notifications();
    // A rename's notification is filed under the id of its record, where a proposal's is filed
    // under the id of the proposal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.serverId(records.front()->id()).has_value(); }, 10000));

    watch.server().sendActionInvoked(*notifications.serverId(records.front()->id()), QStringLiteral("undo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(file); }, 10000));
    // The record was fetched before the undo and still shows the new status, so no second fetch is
    // needed.
    EXPECT_EQ(records.front()->status(), RenameRecord::Status::undone);
}

// The identifiers reach the notifier as text, so this calls handle directly with texts that fail
// in different ways, and no bus lies in between.
TEST(NotificationAnswers, IdentifiersThatAreNoIdentifiersDoNothing)
{
    Watch watch;
    watch.model().start();
    const auto folder = watch.choose("Bureau");
    const auto file = Road::write(folder, "scan_0004.txt");
    ASSERT_TRUE(watch.waitForProposal(file));
    const std::string id = watch.pendingFor(file)->id().string();
    Notifier& notifier = watch.coordinator().notifier();

    struct Case {
        const char* what;
        std::string action;
        std::optional<std::string> proposal;
        std::optional<std::string> record;
    };
    // A Uuid is written with 36 characters, so the cut one has 35 and the lengthened one 37: each
    // is a single character away from valid. In the "no proposal" case the text is well formed but
    // stands in the record's place, where ignore does not look for it.
    for (const Case& row : {
             Case { "a malformed record", "undo", std::nullopt, "pas-un-identifiant" },
             Case { "a record cut short", "undo", std::nullopt, id.substr(0, 35) },
             Case { "a malformed proposal", "accept", id + "0", std::nullopt },
             Case { "no proposal", "ignore", std::nullopt, id },
             Case { "no action", "", id, std::nullopt },
         }) {
        SCOPED_TRACE(row.what);
        notifier.handle(row.action, row.proposal, row.record, std::nullopt);
        EXPECT_TRUE(watch.pendingFor(file));
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_FALSE(watch.model().lastError());
    }
    // The same step with the identifier as sent does act.
    notifier.handle("ignore", id, std::nullopt, std::nullopt);
    // Nothing is awaited here, because handle acts before it returns.
    EXPECT_FALSE(watch.pendingFor(file));
}

} // namespace
} // namespace lumaro

/*
 * Accepts, ignores and removes proposals on a real model, then compares the file on disk, its
 * marker, the pending list and the last error with what the answer should leave. The Pending
 * fixture does the shared groundwork: it writes and reports the files, then waits until the model
 * is idle and the server has the notifications. The answers take effect before the call returns,
 * so most results are checked at once; the closing of a notification reaches the server later and
 * is awaited. One test builds PendingProposals from its parts, to remove an identifier it never
 * held.
 */
#include "model/RoadFixture.h"

#include "appsupport/JournalParts.h"

#include "files/FileIdentity.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using testing::Road;
namespace fs = std::filesystem;

const std::string outOfDate = "Cette proposition n'est plus d'actualité.";

// A road with proposals waiting for these new files of a folder that only proposes.
class Pending {
public:
    // Failures are only recorded here, since ASSERT_ macros cannot be used in a constructor; the
    // test body runs on regardless.
    explicit Pending(const std::vector<std::string>& names)
    {
        folder = road.addFolder("Téléchargements");
        int n = 0;
        for (const auto& name : names) {
            // The running number gives each file of a fixture different contents: "Référence 1",
            // "Référence 2" and so on.
            files.push_back(Road::write(folder, name, std::string(testing::letter) + "Référence " + std::to_string(++n)));
            road.report(files.back(), folder);
        }
        EXPECT_TRUE(road.waitUntilIdle());
        EXPECT_EQ(road.model().pending().size(), names.size());
        // The notifications are at the server before a test begins, so there is something to close
        // when it counts the closes.
        EXPECT_TRUE(road.server().waitForNotifies(names.size()));
    }

    [[nodiscard]] AppModel& model() { return road.model(); }
    // Reads the identity from the file at its first path, so the file must still be there. Tests
    // that rename or delete it use the identity kept in the proposal.
    [[nodiscard]] bool inHand(std::size_t n) { return model().isInHand(*FileIdentity::of(files.at(n))); }
    // Refers into the model's list, where n is a place in that list. Copy the proposal if it is
    // needed after an answer that drops it.
    [[nodiscard]] const Proposal& proposal(std::size_t n) { return model().pending().at(n).proposal; }
    [[nodiscard]] fs::path inFolder(const std::string& name) const { return fs::path(folder->path()) / name; }

    Road road;
    std::shared_ptr<WatchedFolder> folder;
    std::vector<fs::path> files;
};

TEST(PendingProposals, AcceptingRenamesTheFileAndDropsTheProposalWithItsNotification)
{
    struct Case {
        const char* label;
        std::optional<std::string> title;
    };
    const std::vector<Case> cases {
        { "as proposed", std::nullopt },
        { "with an edited title", "Facture mars" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        Pending pending({ "scan0001.txt" });
        const Proposal proposal = pending.proposal(0);
        // The expected name comes from the same pipeline the model uses, so the test does not
        // spell out the naming rules. For "Facture mars" the base must contain that text, and the
        // file must end up as the base plus the ".txt" it had before.
        const std::string base = row.title ? *pending.model().makePipeline().baseName(*row.title, proposal)
                                           : proposal.baseName;
        if (row.title) {
            EXPECT_NE(base.find("Facture mars"), std::string::npos) << base;
        }
        pending.model().accept(proposal.id, row.title);

        EXPECT_FALSE(fs::exists(pending.files[0]));
        EXPECT_TRUE(fs::exists(pending.inFolder(base + ".txt"))) << base;
        EXPECT_TRUE(pending.model().pending().empty());
        // The old path no longer leads to the file, so the identity is taken from the copied
        // proposal.
        EXPECT_FALSE(pending.model().isInHand(*proposal.identity));
        EXPECT_FALSE(pending.model().lastError());
        EXPECT_TRUE(pending.road.server().waitForCloses(1));
    }
}

TEST(PendingProposals, AnEmptyEditedTitleKeepsTheProposal)
{
    // Titles made only of spaces, dots or separators count as empty, just as "" does.
    for (const std::string title : { "", "  ...  ", "/:" }) {
        SCOPED_TRACE(title);
        Pending pending({ "scan0001.txt" });
        pending.model().accept(pending.proposal(0).id, title);
        EXPECT_EQ(pending.model().lastError(), "Titre vide.");
        EXPECT_EQ(pending.model().pending().size(), 1U);
        EXPECT_TRUE(fs::exists(pending.files[0]));
        // The title is refused before a rename is tried: a rename that fails would have left a
        // record.
        EXPECT_TRUE(pending.road.coordinator().context().fetchRecords().empty());
    }
}

TEST(PendingProposals, AFailedAcceptKeepsTheProposalPending)
{
    Pending pending({ "scan0001.txt" });
    // Taken while the file exists, as it is needed after the file is gone.
    const FileIdentity identity = *pending.proposal(0).identity;
    fs::remove(pending.files[0]);
    pending.model().accept(pending.proposal(0).id);
    EXPECT_EQ(pending.model().pending().size(), 1U);
    EXPECT_EQ(pending.model().lastError(), "« scan0001.txt » : Le fichier n'existe plus.");
    // The file stays in hand for as long as its proposal waits, even though it has vanished from
    // the disk.
    EXPECT_TRUE(pending.model().isInHand(identity));
    const auto records = pending.road.coordinator().context().fetchRecords();
    ASSERT_EQ(records.size(), 1U);
    // The attempt is kept in the journal although nothing was renamed.
    EXPECT_EQ(records.front()->statusRaw(), "failed");
}

TEST(PendingProposals, AStaleIdentifierIsOutOfDateAndWithdrawsItsNotification)
{
    struct Case {
        const char* label;
        std::function<void(AppModel&, const Uuid&)> answer;
    };
    const std::vector<Case> cases {
        { "accept", [](AppModel& model, const Uuid& id) { model.accept(id); } },
        { "accept with a title", [](AppModel& model, const Uuid& id) { model.accept(id, "Facture mars"); } },
        { "ignore", [](AppModel& model, const Uuid& id) { model.ignore(id); } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        Pending pending({ "scan0001.txt" });
        const Proposal proposal = pending.proposal(0);
        // The first answer succeeds and uses up the identifier, which makes the one sent below
        // stale.
        pending.model().accept(proposal.id);
        ASSERT_TRUE(pending.model().pending().empty());
        const fs::path renamed = pending.inFolder(proposal.fileName());
        ASSERT_TRUE(fs::exists(renamed));
        // A second answer for the same proposal, as from its notification after the menu.
        row.answer(pending.model(), proposal.id);
        EXPECT_EQ(pending.model().lastError(), outOfDate);
        EXPECT_TRUE(fs::exists(renamed));
        // A late ignore that still reached the file would have changed this marker from renamed to
        // ignored.
        const auto marker = ProcessedMarker::read(renamed);
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->state, ProcessedMarker::State::renamed);
    }
}

TEST(PendingProposals, RemovingAnUnknownIdentifierStillWithdrawsItsNotification)
{
    Road road;
    testing::Coordinator& coordinator = road.coordinator();
    testing::JournalParts parts(coordinator.context());
    const AppSettings settings = coordinator.settings();
    const AppLogger logger(AppLogger::Output::standardError);
    ModelStatus status(settings, logger);
    const FileReading reading(settings, status, nullptr);
    // Built directly because the notification below is sent under an id that this list has never
    // held.
    PendingProposals pending(parts.journal(), reading, coordinator.notifier(), parts.lastError());
    const Uuid id = Uuid::random();
    coordinator.notifier().notifyProposal(id, "Facture.pdf", "scan.pdf");
    ASSERT_TRUE(road.server().waitForNotifies(1));
    // The server having the notification is not enough: its number must also have come back, since
    // closing a notification takes that number.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.notifications().serverId(id).has_value(); }));
    pending.remove(id);
    EXPECT_TRUE(road.server().waitForCloses(1));
    // Unlike a stale accept or ignore, removing an unknown identifier reports no error.
    EXPECT_FALSE(parts.lastError().get());
}

TEST(PendingProposals, IgnoringMarksTheFileAndFreesIt)
{
    Pending pending({ "scan0001.txt" });
    pending.model().ignore(pending.proposal(0).id);
    EXPECT_TRUE(pending.model().pending().empty());
    EXPECT_FALSE(pending.inHand(0));
    EXPECT_FALSE(pending.model().lastError());
    EXPECT_TRUE(pending.road.server().waitForCloses(1));
    // Ignoring leaves the file under its own name and writes the decision on the file itself.
    const auto marker = ProcessedMarker::read(pending.files[0]);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->state, ProcessedMarker::State::ignored);
    EXPECT_EQ(marker->originalName, "scan0001.txt");
    EXPECT_LT(std::chrono::system_clock::now() - marker->date, std::chrono::minutes(5));
}

TEST(PendingProposals, IgnoringMarksOnlyTheProposalsOwnFile)
{
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> meanwhile;
        bool another; // a file stands at the proposal's location afterwards
    };
    const std::vector<Case> cases {
        { "file deleted", [](const fs::path& file) { fs::remove(file); }, false },
        // The first file is kept elsewhere, so the new one cannot reuse its inode number.
        { "another file took its name", [](const fs::path& file) {
             // The extension is replaced on a copy of the path, so scan0001.txt moves to
             // scan0001.moved and the next line creates a new file under the old name.
             fs::rename(file, fs::path(file).replace_extension(".moved"));
             std::ofstream(file) << "un autre fichier";
         }, true },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        Pending pending({ "scan0001.txt" });
        row.meanwhile(pending.files[0]);
        pending.model().ignore(pending.proposal(0).id);
        EXPECT_TRUE(pending.model().pending().empty());
        // A file that is gone or replaced does not make ignoring fail: the proposal is dropped all
        // the same.
        EXPECT_FALSE(pending.model().lastError());
        EXPECT_EQ(fs::exists(pending.files[0]), row.another);
        if (row.another) {
            // The path matches the proposal but the identity does not, so the newcomer must stay
            // unmarked.
            EXPECT_FALSE(ProcessedMarker::isMarked(pending.files[0]));
        }
    }
}

TEST(PendingProposals, IgnoringAllMarksEveryFile)
{
    Pending pending({ "scan0001.txt", "scan0002.txt", "scan0003.txt" });
    pending.model().ignoreAll();
    EXPECT_TRUE(pending.model().pending().empty());
    for (std::size_t n = 0; n < pending.files.size(); ++n)
        EXPECT_FALSE(pending.inHand(n)) << n;
    EXPECT_FALSE(pending.model().lastError());
    // One close for each of the three proposals.
    EXPECT_TRUE(pending.road.server().waitForCloses(3));
    for (const auto& file : pending.files) {
        const auto marker = ProcessedMarker::read(file);
        ASSERT_TRUE(marker) << file;
        EXPECT_EQ(marker->state, ProcessedMarker::State::ignored) << file;
    }
}

} // namespace
} // namespace lumaro

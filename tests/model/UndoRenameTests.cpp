/*
 * Drives undo through the coordinator's model on real files and a real store. RenamedFile commits
 * a rename through a journal built on the coordinator's own context, so the model finds the record
 * there and works on the same object the test holds. The cases then compare the folder's listing,
 * the record's status and the shown error. An undo that goes ahead or is refused ends on the event
 * loop and is waited for; a request with nothing to undo is checked straight after the call.
 */
#include "appsupport/CommitFixtures.h"
#include "appsupport/Coordinator.h"
#include "appsupport/JournalParts.h"

#include "files/ProcessedMarker.h"
#include "support/FileTestHelpers.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using testing::Coordinator;
using testing::placeFile;
using testing::proposalFor;
using Kind = RenameJournal::CommitOutcome::Kind;

// Runs the event loop until the undo that the coordinator started has ended: the record is
// undone or a refusal is shown.
bool waitForUndo(Coordinator& coordinator, const RenameRecord& record)
{
    // Either outcome ends the wait, so a refusal costs no ten seconds, but the caller must still
    // check which one came. An error already shown, or a record that is not done beforehand, ends
    // it at once.
    return QTest::qWaitFor(
        [&] {
            return record.status() != RenameRecord::Status::done
                || coordinator.model().lastError().has_value();
        },
        10000);
}

// A folder with one file renamed by a commit: "scan.pdf" now "Relevé bancaire.pdf".
struct RenamedFile {
    // With watched false, addFolder() is never called: the directory exists on disk but the store
    // has no watched folder for it.
    explicit RenamedFile(Coordinator& coordinator, bool watched = true)
        : folder(watched ? std::filesystem::path(coordinator.addFolder("Bureau")->path()) : coordinator.root() / "Ailleurs")
    {
        std::filesystem::create_directories(folder);
        const auto file = placeFile(folder, "scan.pdf", "le relevé");
        testing::JournalParts parts(coordinator.context());
        auto outcome = parts.journal().commitRename(proposalFor(file, "Relevé bancaire"), "Relevé bancaire", false);
        // EXPECT and not ASSERT: a constructor cannot use the returning form.
        EXPECT_EQ(outcome.kind, Kind::committed);
        record = outcome.record;
    }
    std::filesystem::path folder;
    std::shared_ptr<RenameRecord> record;
};

TEST(UndoRename, GivesTheFirstNameBackAndKeepsTheUndoneNameInTheHistory)
{
    for (const bool watched : { true, false }) {
        SCOPED_TRACE(watched ? "watched folder" : "folder no longer watched");
        Coordinator coordinator;
        RenamedFile renamed(coordinator, watched);
        coordinator.model().undo(renamed.record->id());
        ASSERT_TRUE(waitForUndo(coordinator, *renamed.record));

        EXPECT_EQ(testing::listing(renamed.folder), "scan.pdf");
        EXPECT_EQ(testing::contentOf(renamed.folder / "scan.pdf"), "le relevé");
        EXPECT_FALSE(coordinator.model().lastError());
        // The marker is kept in extended attributes, so it is checked only where the file system
        // takes them.
        if (testing::supportsUserAttributes(renamed.folder)) {
            const auto marker = ProcessedMarker::read(renamed.folder / "scan.pdf");
            ASSERT_TRUE(marker);
            EXPECT_EQ(marker->state, ProcessedMarker::State::undone);
        }
        // After the restart the record is read from the store, which shows that the undone status
        // was saved and not just set in memory.
        coordinator.restart();
        const auto records = coordinator.context().fetchRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records.front()->statusRaw(), "undone");
        EXPECT_EQ(records.front()->newName(), "Relevé bancaire.pdf");
    }
}

TEST(UndoRename, DoesNothingForARecordThatIsNotDoneOrAnUnknownID)
{
    // The first three are stored statuses; "unknown" is none, it picks the random identifier and
    // leaves the record done.
    for (const char* status : { "pending", "failed", "undone", "unknown" }) {
        SCOPED_TRACE(status);
        Coordinator coordinator;
        RenamedFile renamed(coordinator);
        const bool unknownID = std::string(status) == "unknown";
        if (!unknownID) {
            renamed.record->setStatusRaw(status);
            coordinator.context().save();
        }
        // Attached after the setup's own save, so that a count of 0 speaks for the undo alone.
        QSignalSpy saves(&coordinator.context(), &MainContext::saved);

        if (unknownID)
            coordinator.model().undo(Uuid::random());
        else
            coordinator.model().undo(*renamed.record);
        EXPECT_EQ(testing::listing(renamed.folder), "Relevé bancaire.pdf");
        EXPECT_EQ(renamed.record->statusRaw(), unknownID ? "done" : status);
        EXPECT_EQ(saves.count(), 0);
        EXPECT_FALSE(coordinator.model().lastError());
    }
}

TEST(UndoRename, ARefusalShowsItsTextAndChangesNothingStored)
{
    // Listings are joined with "|" in byte order, capitals first: "Relevé bancaire.pdf" comes
    // before both "scan.pdf" and "gardé.pdf".
    const struct {
        const char* label;
        void (*change)(const std::filesystem::path& folder);
        const char* expectedListing;
        const char* text;
    } cases[] = {
        { "first name taken", [](const std::filesystem::path& folder) { placeFile(folder, "scan.pdf", "nouveau"); },
            "Relevé bancaire.pdf|scan.pdf", "Un fichier porte déjà ce nom." },
        { "file deleted", [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "Relevé bancaire.pdf"); },
            "", "Le fichier n'existe plus." },
        { "file replaced",
            [](const std::filesystem::path& folder) {
                // Moved aside, not deleted: while the first file lives its inode cannot be reused,
                // so the newcomer surely has another identity.
                std::filesystem::rename(folder / "Relevé bancaire.pdf", folder / "gardé.pdf");
                placeFile(folder, "Relevé bancaire.pdf", "un autre");
            },
            "Relevé bancaire.pdf|gardé.pdf", "Le fichier a été remplacé entre-temps." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Coordinator coordinator;
        RenamedFile renamed(coordinator);
        c.change(renamed.folder);

        coordinator.model().undo(*renamed.record);
        ASSERT_TRUE(waitForUndo(coordinator, *renamed.record));
        EXPECT_EQ(coordinator.model().lastError(), std::string("Annulation impossible : ") + c.text);
        EXPECT_EQ(testing::listing(renamed.folder), c.expectedListing);
        EXPECT_EQ(renamed.record->statusRaw(), "done");
        // A refusal must leave nothing unsaved in the context, or the next unrelated save would
        // write it.
        EXPECT_FALSE(coordinator.context().hasChanges());
    }
}

} // namespace
} // namespace lumaro

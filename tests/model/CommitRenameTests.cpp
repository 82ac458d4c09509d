/*
 * Commits a proposed name through the rename journal and checks where the result shows: the
 * outcome returned, the files on disk, the error text and the stored records. A test places a real
 * file in a coordinator's folder, makes a proposal from it and hands it to commitRename through a
 * JournalParts built on the coordinator's context. Where the coordinator is restarted, the records
 * read afterwards come from the store, and the earlier JournalParts is no longer used.
 */
#include "appsupport/CommitFixtures.h"
#include "appsupport/Coordinator.h"
#include "appsupport/JournalParts.h"

#include "files/FakeFileOperations.h"
#include "files/ProcessedMarker.h"
#include "support/FileTestHelpers.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace lumaro {
namespace {

using testing::Coordinator;
using testing::placeFile;
using testing::proposalFor;
using testing::JournalParts;
using Kind = RenameJournal::CommitOutcome::Kind;

// A taken name is not overwritten: numbering starts at 2 and goes up to a free name, so with
// Facture mars.pdf and Facture mars 2.pdf present the file becomes Facture mars 3.pdf. The
// extension comes from the file, not from the title.
TEST(CommitRename, RenamesAndSavesADoneRecordNumberedWhenTheNameIsTaken)
{
    const Uuid batch = Uuid::random();
    const struct {
        const char* label;
        std::vector<std::string> taken;
        ConfidenceScorer::Source source;
        bool automatic;
        std::optional<Uuid> batchID;
        const char* expectedName;
        const char* expectedSource;
    } cases[] = {
        { "free name, automatic fallback title", {}, ConfidenceScorer::Source::fallback, true, std::nullopt,
            "Facture mars.pdf", "fallback" },
        { "taken name, model title in a batch", { "Facture mars.pdf" }, ConfidenceScorer::Source::model, false,
            batch, "Facture mars 2.pdf", "model" },
        { "two taken names", { "Facture mars.pdf", "Facture mars 2.pdf" }, ConfidenceScorer::Source::model, false,
            std::nullopt, "Facture mars 3.pdf", "model" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Coordinator coordinator;
        const auto folder = coordinator.addFolder("Téléchargements", true);
        const std::filesystem::path path = folder->path();
        for (const auto& name : c.taken)
            placeFile(path, name, "déjà là");
        const auto file = placeFile(path, "IMG_1234.pdf", "la facture");
        // Made once the file exists, because the proposal carries the identity of the file on
        // disk, which the record must keep.
        const Proposal proposal = proposalFor(file, "Facture mars", c.source, 0.72);

        JournalParts parts(coordinator.context());
        const auto outcome = parts.journal().commitRename(proposal, "Facture mars", c.automatic, c.batchID);
        ASSERT_EQ(outcome.kind, Kind::committed);
        EXPECT_EQ(outcome.record->newName(), c.expectedName);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(testing::contentOf(path / c.expectedName), "la facture");
        for (const auto& name : c.taken)
            EXPECT_EQ(testing::contentOf(path / name), "déjà là");
        EXPECT_FALSE(parts.lastError().get());
        // The marker can be read back only where the file system keeps user attributes. A file
        // that got one is not also remembered as unmarked.
        if (testing::supportsUserAttributes(path)) {
            const auto marker = ProcessedMarker::read(path / c.expectedName);
            ASSERT_TRUE(marker);
            EXPECT_EQ(marker->state, ProcessedMarker::State::renamed);
            EXPECT_EQ(marker->originalName, "IMG_1234.pdf");
            EXPECT_FALSE(parts.journal().isUnmarked(*proposal.identity));
        }

        // What the next start finds on disk.
        coordinator.restart();
        const auto records = coordinator.context().fetchRecords();
        ASSERT_EQ(records.size(), 1U);
        const RenameRecord& record = *records.front();
        EXPECT_EQ(record.statusRaw(), "done");
        EXPECT_EQ(record.folderPath(), path.string());
        EXPECT_EQ(record.originalName(), "IMG_1234.pdf");
        EXPECT_EQ(record.newName(), c.expectedName);
        EXPECT_EQ(record.identity(), proposal.identity);
        EXPECT_EQ(record.sourceRaw(), c.expectedSource);
        EXPECT_DOUBLE_EQ(record.confidence(), 0.72);
        EXPECT_EQ(record.automatic(), c.automatic);
        EXPECT_EQ(record.batchID(), c.batchID);
        EXPECT_FALSE(record.errorMessage());
    }
}

// A matching path is not enough: in the second case scan.pdf exists again but is another file, and
// the commit refuses it. Both cases still leave a failed record in the store.
TEST(CommitRename, AFileGoneOrReplacedSinceTheProposalEndsFailedWithItsText)
{
    const struct {
        const char* label;
        void (*change)(const std::filesystem::path& file);
        const char* text;
    } cases[] = {
        { "removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); },
            "Le fichier n'existe plus." },
        { "replaced",
            [](const std::filesystem::path& file) {
                // The first file stays aside, so the newcomer cannot reuse its inode.
                std::filesystem::rename(file, file.parent_path() / "ancien.pdf");
                placeFile(file.parent_path(), file.filename().string(), "un autre fichier");
            },
            "Le fichier a été remplacé entre-temps." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Coordinator coordinator;
        const std::filesystem::path path = coordinator.addFolder("Bureau")->path();
        const auto file = placeFile(path, "scan.pdf");
        const Proposal proposal = proposalFor(file, "Relevé bancaire");
        // Runs between the proposal and the commit, so the proposal describes a file no longer at
        // its path.
        c.change(file);

        JournalParts parts(coordinator.context());
        const auto outcome = parts.journal().commitRename(proposal, "Relevé bancaire", false);
        EXPECT_EQ(outcome.kind, Kind::failed);
        // The outcome carries no record, although a failed one is saved, as the fetch after the
        // restart shows.
        EXPECT_FALSE(outcome.record);
        // The reported text names the file, while the record below stores only the reason.
        EXPECT_EQ(parts.lastError().get(), std::string("« scan.pdf » : ") + c.text);
        EXPECT_FALSE(std::filesystem::exists(path / "Relevé bancaire.pdf"));

        coordinator.restart();
        const auto records = coordinator.context().fetchRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records.front()->statusRaw(), "failed");
        // Nothing was renamed, so the record's new name is the name the file already had.
        EXPECT_EQ(records.front()->newName(), "scan.pdf");
        EXPECT_EQ(records.front()->errorMessage(), std::optional<std::string>(c.text));
    }
}

// Facture Mars and facture mars differ only in case, which counts as the same name: the file keeps
// its spelling and the outcome is unchanged.
TEST(CommitRename, ANameAlreadyBorneLeavesNoRecordAndNoText)
{
    Coordinator coordinator;
    const std::filesystem::path path = coordinator.addFolder("Bureau")->path();
    const auto file = placeFile(path, "facture mars.pdf");
    JournalParts parts(coordinator.context());
    // An older text about another file, which a commit that changes nothing must not clear.
    parts.lastError().report("« autre.pdf » : Nom invalide.");

    const auto outcome = parts.journal().commitRename(proposalFor(file, "Facture Mars"), "Facture Mars", true);
    EXPECT_EQ(outcome.kind, Kind::unchanged);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(parts.lastError().get(), "« autre.pdf » : Nom invalide.");
    EXPECT_TRUE(coordinator.context().fetchRecords().empty());
    coordinator.restart();
    EXPECT_TRUE(coordinator.context().fetchRecords().empty());
}

// Here each attempt to set an attribute fails with ENOTSUP. The commit neither undoes the rename
// nor reports a text for it; the journal remembers the file's identity, and isUnmarked answers
// true for it.
TEST(CommitRename, OnAVolumeWithoutUserAttributesTheRenameStandsAndTheFileIsRememberedUnmarked)
{
    Coordinator coordinator;
    testing::FakeFileOperations noAttributes;
    noAttributes.onSetAttribute = [](const std::filesystem::path&) { return std::optional<int>(ENOTSUP); };
    JournalParts parts(coordinator.context());
    parts.journal().setFileOperations(noAttributes);
    const std::filesystem::path path = coordinator.addFolder("Clé USB", true)->path();
    const auto file = placeFile(path, "IMG_0001.jpg");
    const Proposal proposal = proposalFor(file, "Plage de sable");

    const auto outcome = parts.journal().commitRename(proposal, "Plage de sable", true);
    ASSERT_EQ(outcome.kind, Kind::committed);
    EXPECT_EQ(outcome.record->statusRaw(), "done");
    EXPECT_TRUE(std::filesystem::exists(path / "Plage de sable.jpg"));
    EXPECT_FALSE(ProcessedMarker::isMarked(path / "Plage de sable.jpg"));
    EXPECT_TRUE(parts.journal().isUnmarked(*proposal.identity));
    EXPECT_FALSE(parts.lastError().get());
}

// The pending record has to be saved before the file is touched. When that save fails the commit
// stops there, so the file is not renamed without a record.
TEST(CommitRename, APendingRecordThatCannotBeSavedLeavesTheFileAsItIs)
{
    Coordinator coordinator;
    JournalParts parts(coordinator.context());
    // Keeps the wait for the locked database short, so the commit gives up after about 50 ms.
    coordinator.context().setBusyTimeout(std::chrono::milliseconds(50));
    const std::filesystem::path path = coordinator.addFolder("Bureau", true)->path();
    const auto file = placeFile(path, "scan.pdf");

    RenameJournal::CommitOutcome outcome;
    {
        // Another writer holds the database: the pending record cannot reach the disk.
        SQLite::Database writer(coordinator.storeFile().string(), SQLite::OPEN_READWRITE);
        // Takes the write lock at once. A plain BEGIN would wait for the first write to take it,
        // and the commit could then save.
        writer.exec("BEGIN IMMEDIATE");
        outcome = parts.journal().commitRename(proposalFor(file, "Relevé bancaire"), "Relevé bancaire", true);
        writer.exec("ROLLBACK");
    }
    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_EQ(testing::listing(path), "scan.pdf");
    const auto& text = parts.lastError().get();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("Journal non enregistré : ")) << *text;
    EXPECT_TRUE(coordinator.context().fetchRecords().empty());
    // The unsaved record must leave the context too, or the save below would write a pending
    // record for a rename that was given up.
    EXPECT_FALSE(coordinator.context().hasChanges());

    // The record is gone for good: a later save writes nothing of it.
    EXPECT_TRUE(parts.store().save());
    coordinator.restart();
    EXPECT_TRUE(coordinator.context().fetchRecords().empty());
}

} // namespace
} // namespace lumaro

/*
 * Stages renames cut short between a saved record and its settling, then checks what the journal
 * makes of each. The tests place real files, take their FileIdentity, move them by hand and save
 * pending records with savePending. The first two then restart the coordinator and run
 * recoverInterruptedRenames over the reopened context, with fake file operations that observe or
 * refuse calls; the last asks locateFile directly. Identities are taken before a file is moved or
 * removed, because they are what ties a record to its file afterwards.
 */
#include "appsupport/CommitFixtures.h"
#include "appsupport/Coordinator.h"
#include "appsupport/JournalParts.h"

#include "files/FakeFileOperations.h"
#include "files/ProcessedMarker.h"
#include "support/FileTestHelpers.h"
#include "text/Json.h"
#include "text/Unicode.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace lumaro {
namespace {

using testing::Coordinator;
using testing::JournalParts;
using testing::placeFile;

// A record as a commit saves it before touching the file.
std::shared_ptr<RenameRecord> savePending(Coordinator& coordinator, const std::filesystem::path& folder,
    const std::string& originalName, const std::string& plannedName, std::optional<FileIdentity> identity)
{
    auto record = RenameRecord::create(RenameRecord::Commit {
        .folderPath = folder.string(),
        .originalName = originalName,
        .newName = plannedName,
        .identity = identity,
        .automatic = true,
        .batchID = std::nullopt,
    });
    // Each call saves on its own, so a test that counts saves must attach its spy after the last
    // call.
    coordinator.context().insert(record);
    coordinator.context().save();
    return record;
}

TEST(RecoverRenames, SettlesEveryPendingRecordByWhereItsFileIsInOneSave)
{
    Coordinator coordinator;
    const std::filesystem::path folder = coordinator.addFolder("Téléchargements", true)->path();
    const bool attributes = testing::supportsUserAttributes(folder);
    // A fixed date, so that a marker written again during recovery with the current time would
    // compare unequal at the end.
    const auto markedDate = json::fromReferenceSeconds(1000);

    // Renamed to a numbered name (another file holds the planned one), the run ended before the marker.
    const auto numbered = placeFile(folder, "scan.pdf");
    // A rename inside one folder keeps device and inode, so this identity still designates the
    // file once it is called "Facture 2.pdf".
    const auto numberedIdentity = FileIdentity::of(numbered);
    std::filesystem::rename(numbered, folder / "Facture 2.pdf");
    // This file has another inode under the planned name: a recovery that went by name alone would
    // wrongly settle on "Facture.pdf".
    placeFile(folder, "Facture.pdf", "un autre fichier");
    // Renamed under the planned name, with its marker.
    const auto planned = placeFile(folder, "photo.jpg");
    const auto plannedIdentity = FileIdentity::of(planned);
    std::filesystem::rename(planned, folder / "Plage.jpg");
    if (attributes)
        ProcessedMarker::write(folder / "Plage.jpg", ProcessedMarker::State::renamed, "photo.jpg", markedDate);
    // Still under its first name, written here in its decomposed form.
    const std::string firstName = "Relev\xC3\xA9.pdf";
    // On disk the é is an e followed by a combining accent, while the record holds the composed
    // form, so comparing the bytes of the two names would find them different.
    placeFile(folder, text::nfd(firstName));
    const auto stillIdentity = FileIdentity::of(folder / text::nfd(firstName));
    // Without identity, and gone (last, so that no file made after it reuses its inode).
    placeFile(folder, "sans.pdf");
    const auto gone = placeFile(folder, "parti.pdf");
    const auto goneIdentity = FileIdentity::of(gone);
    std::filesystem::remove(gone);

    // A done row expects the name found on disk, a failed row expects the new name to fall back to
    // the original one. For the first name that means the composed spelling of the record, not the
    // decomposed one of the folder.
    const struct {
        const char* label;
        std::string originalName;
        std::string plannedName;
        std::optional<FileIdentity> identity;
        std::string expectedStatus;
        std::string expectedName;
    } cases[] = {
        { "numbered name", "scan.pdf", "Facture.pdf", numberedIdentity, "done", "Facture 2.pdf" },
        { "planned name", "photo.jpg", "Plage.jpg", plannedIdentity, "done", "Plage.jpg" },
        { "first name", firstName, "Relevé mars.pdf", stillIdentity, "failed", firstName },
        { "file gone", "parti.pdf", "Parti.pdf", goneIdentity, "failed", "parti.pdf" },
        { "no identity", "sans.pdf", "Sans titre.pdf", std::nullopt, "failed", "sans.pdf" },
    };
    for (const auto& c : cases)
        savePending(coordinator, folder, c.originalName, c.plannedName, c.identity);

    coordinator.restart();
    testing::FakeFileOperations files;
    std::set<std::filesystem::path> looked;
    // The hook only notes the path: the empty optional injects no error, unlike the ENOTSUP of the
    // next test.
    files.onStatus = [&](const std::filesystem::path& path, FileStatus&) {
        looked.insert(path);
        return std::optional<int>();
    };
    JournalParts parts(coordinator.context());
    parts.journal().setFileOperations(files);
    // Attached after the five saves of savePending and after the restart, so it counts the
    // recovery's saves alone.
    QSignalSpy saves(&coordinator.context(), &MainContext::saved);
    QCoro::waitFor(parts.journal().recoverInterruptedRenames());
    // Five records are settled by one save; saving after each would give 5.
    EXPECT_EQ(saves.count(), 1);
    EXPECT_FALSE(coordinator.context().hasChanges());
    // Asked before the second restart, while the context this journal was built on is still the
    // current one.
    const bool anyUnmarked = parts.journal().isUnmarked(*numberedIdentity) || parts.journal().isUnmarked(*plannedIdentity);

    // After another restart the checks below read what was stored, not objects left in memory.
    coordinator.restart();
    EXPECT_TRUE(coordinator.context().fetchRecords("pending").empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Original names are unique in the table, so the search does not depend on the order in
        // which records are fetched.
        std::shared_ptr<RenameRecord> record;
        for (const auto& r : coordinator.context().fetchRecords())
            if (r->originalName() == c.originalName)
                record = r;
        ASSERT_TRUE(record);
        EXPECT_EQ(record->statusRaw(), c.expectedStatus);
        EXPECT_EQ(record->newName(), c.expectedName);
        EXPECT_EQ(record->errorMessage(),
            c.expectedStatus == "failed" ? std::optional<std::string>("Interrompu") : std::nullopt);
    }
    // A record without identity is settled without looking for its file.
    EXPECT_FALSE(looked.contains(folder / "Sans titre.pdf"));
    // Recovery settles records and leaves file names alone: the listing is what the test itself
    // set up, with "parti.pdf" missing because the test removed it.
    EXPECT_EQ(testing::listing(folder),
        "Facture 2.pdf|Facture.pdf|Plage.jpg|" + text::nfd(firstName) + "|sans.pdf");

    if (attributes) {
        // The file renamed without its marker gets it; a marker already there stays as it was.
        const auto written = ProcessedMarker::read(folder / "Facture 2.pdf");
        ASSERT_TRUE(written);
        EXPECT_EQ(written->state, ProcessedMarker::State::renamed);
        EXPECT_EQ(written->originalName, "scan.pdf");
        EXPECT_EQ(ProcessedMarker::read(folder / "Plage.jpg"),
            (ProcessedMarker::Marker { 1, ProcessedMarker::State::renamed, "photo.jpg", markedDate }));
        // Holding the planned name is not enough to receive a marker; the identity has to match.
        EXPECT_FALSE(ProcessedMarker::isMarked(folder / "Facture.pdf"));
        EXPECT_FALSE(ProcessedMarker::isMarked(folder / text::nfd(firstName)));
        EXPECT_FALSE(anyUnmarked);
    }
}

TEST(RecoverRenames, AFoundFileThatCannotBeMarkedIsRememberedUnmarked)
{
    Coordinator coordinator;
    const std::filesystem::path folder = coordinator.addFolder("Clé USB", true)->path();
    const auto file = placeFile(folder, "IMG_0001.jpg");
    const auto identity = FileIdentity::of(file);
    std::filesystem::rename(file, folder / "Plage.jpg");
    savePending(coordinator, folder, "IMG_0001.jpg", "Plage.jpg", identity);

    coordinator.restart();
    testing::FakeFileOperations noAttributes;
    // Setting an attribute fails as on a volume without them, whatever the test machine's file
    // system supports.
    noAttributes.onSetAttribute = [](const std::filesystem::path&) { return std::optional<int>(ENOTSUP); };
    JournalParts parts(coordinator.context());
    parts.journal().setFileOperations(noAttributes);
    QCoro::waitFor(parts.journal().recoverInterruptedRenames());
    const auto records = coordinator.context().fetchRecords();
    ASSERT_EQ(records.size(), 1U);
    // The missing marker does not turn the rename into a failure, since the file does stand under
    // its new name.
    EXPECT_EQ(records.front()->statusRaw(), "done");
    EXPECT_TRUE(parts.journal().isUnmarked(*identity));
}

TEST(RecoverRenames, LocatesAFileUnderItsRecordedNameOrByListingItsFolder)
{
    Coordinator coordinator;
    const std::filesystem::path folder = coordinator.addFolder("Bureau")->path();
    const auto file = placeFile(folder, "b.pdf");
    const FileIdentity identity = *FileIdentity::of(file);
    placeFile(folder, "a.pdf");
    // Three records share one identity, that of "b.pdf". The first names it rightly. The second
    // names "a.pdf", which exists but has another inode, so only listing the folder leads to
    // "b.pdf". The third lies in a folder that does not exist, and the answer must be an empty
    // optional, not an exception.
    const auto atRecordedName = savePending(coordinator, folder, "x.pdf", "b.pdf", identity);
    const auto elsewhere = savePending(coordinator, folder, "x.pdf", "a.pdf", identity);
    const auto unreadable = savePending(coordinator, folder / "absent", "x.pdf", "b.pdf", identity);

    JournalParts parts(coordinator.context());
    EXPECT_EQ(parts.journal().locateFile(*atRecordedName, identity), file);
    EXPECT_EQ(parts.journal().locateFile(*elsewhere, identity), file);
    EXPECT_EQ(parts.journal().locateFile(*unreadable, identity), std::nullopt);
    // With the inode shifted by a million, neither the recorded name nor the listing gives a
    // match.
    EXPECT_EQ(parts.journal().locateFile(*elsewhere, FileIdentity { identity.device, identity.inode + 1000000 }),
        std::nullopt);
}

} // namespace
} // namespace lumaro

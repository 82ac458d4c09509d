/*
 * Records and folders are checked on their own, with no store or context behind them. The tests
 * cover how stored raw values turn into typed ones and back, what a newly created object holds,
 * and when a write emits the changed signal. Most cases build an object, set its raw fields, then
 * read the derived value: a status, an identity, a path or a display name. The conversions have to
 * hold for odd input too, since the raw fields accept any text or number.
 */
#include "store/RenameRecord.h"
#include "store/WatchedFolder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace lumaro {
namespace {

TEST(RenameRecordStatus, OnlyTheFourExactStringsNameAStatus)
{
    struct Case {
        const char* raw;
        RenameRecord::Status status;
    };
    // The match is exact and by case. An unknown or empty text reads as failed, so a damaged row
    // is not taken for a finished or a waiting one.
    const Case cases[] = {
        { "pending", RenameRecord::Status::pending },
        { "done", RenameRecord::Status::done },
        { "failed", RenameRecord::Status::failed },
        { "undone", RenameRecord::Status::undone },
        { "", RenameRecord::Status::failed },
        { "Done", RenameRecord::Status::failed },
        { "PENDING", RenameRecord::Status::failed },
        { "finished", RenameRecord::Status::failed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        RenameRecord record({});
        record.setStatusRaw(c.raw);
        EXPECT_EQ(record.status(), c.status);
    }
    // Going from a status to its text and back must lose nothing, so a status added to one of the
    // two conversions needs the other as well.
    for (const auto status : { RenameRecord::Status::pending, RenameRecord::Status::done, RenameRecord::Status::failed,
             RenameRecord::Status::undone })
        EXPECT_EQ(RenameRecord::statusFrom(RenameRecord::rawValue(status)), status);
}

TEST(RenameRecordIdentity, BothNumbersZeroIsNoIdentityAndBitsCarryOver)
{
    struct Case {
        const char* name;
        std::int64_t device;
        std::int64_t inode;
        std::optional<FileIdentity> identity;
    };
    const std::uint64_t allOnes = std::numeric_limits<std::uint64_t>::max();
    // No identity means that both numbers are zero; a single zero is still an identity. Signed
    // values keep their bits when read as unsigned: -1 becomes 2^64 - 1, and the lowest value,
    // -2^63, becomes 2^63.
    const Case cases[] = {
        { "none", 0, 0, std::nullopt },
        { "device 0", 0, 42, FileIdentity { 0, 42 } },
        { "inode 0", 7, 0, FileIdentity { 7, 0 } },
        { "device -1", -1, 5, FileIdentity { allOnes, 5 } },
        { "lowest", std::numeric_limits<std::int64_t>::min(), 1, FileIdentity { 1ULL << 63, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenameRecord record({});
        record.setDevice(c.device);
        record.setInode(c.inode);
        EXPECT_EQ(record.identity(), c.identity);

        // The way back must give the same signed numbers, and no identity must write two zeros.
        RenameRecord back({});
        back.setIdentity(c.identity);
        EXPECT_EQ(back.device(), c.device);
        EXPECT_EQ(back.inode(), c.inode);
    }
}

TEST(RenameRecordUrl, IsTheNewNameInsideTheFolderWithOrWithoutATrailingSlash)
{
    // Both spellings of the folder must give the same file, so the slash is added when it is
    // missing and not doubled when it is there.
    for (const char* folder : { "/home/ana/Bureau", "/home/ana/Bureau/" }) {
        SCOPED_TRACE(folder);
        RenameRecord record({});
        record.setFolderPath(folder);
        record.setNewName("Devis cuisine.pdf");
        EXPECT_EQ(record.url(), std::filesystem::path("/home/ana/Bureau/Devis cuisine.pdf"));
        EXPECT_EQ(record.url().filename(), "Devis cuisine.pdf");
    }
}

TEST(RenameRecordCreation, IsANewPendingRecordWithTheCommitsValues)
{
    // The creation date is taken from the clock inside create, so it can only be checked to lie
    // between two readings around the call.
    const auto before = std::chrono::system_clock::now();
    const Uuid batch = Uuid::random();
    const auto record = RenameRecord::create({ .folderPath = "/home/ana/Bureau",
        .originalName = "scan0001.pdf",
        .newName = "Bail appartement.pdf",
        .identity = FileIdentity { std::numeric_limits<std::uint64_t>::max(), 9 },
        .source = ConfidenceScorer::Source::fallback,
        .confidence = 0.5,
        .automatic = false,
        .batchID = batch });
    EXPECT_EQ(record->status(), RenameRecord::Status::pending);
    EXPECT_EQ(record->statusRaw(), "pending");
    EXPECT_EQ(record->sourceRaw(), "fallback");
    EXPECT_GE(record->date(), before);
    EXPECT_LE(record->date(), std::chrono::system_clock::now());
    // The largest unsigned device number is kept as -1 in the signed field, the reverse of reading
    // it.
    EXPECT_EQ(record->device(), -1);
    EXPECT_EQ(record->inode(), 9);
    EXPECT_FALSE(record->errorMessage().has_value());
    EXPECT_EQ(record->batchID(), batch);
    // Even from empty values, creation gives a new identifier each time. The source is then the
    // model and there is no identity.
    EXPECT_NE(RenameRecord::create({})->id(), record->id());
    EXPECT_EQ(RenameRecord::create({})->sourceRaw(), "model");
    EXPECT_EQ(RenameRecord::create({})->identity(), std::nullopt);
}

TEST(RecordChangeSignal, AnEqualWriteEmitsNothingAndLeavesNoChange)
{
    // The first values are written before the spy exists, so its count covers the repeated writes
    // and what follows.
    RenameRecord record({});
    record.setNewName("Même nom.pdf");
    record.setErrorMessage("disque plein");
    record.setIdentity(FileIdentity { 3, 4 });
    QSignalSpy spy(&record, &RenameRecord::changed);
    record.setNewName("Même nom.pdf");
    record.setErrorMessage("disque plein");
    record.setIdentity(FileIdentity { 3, 4 });
    // No status was set before, yet this write emits nothing: a record made from empty fields is
    // already pending.
    record.setStatus(RenameRecord::Status::pending);
    EXPECT_EQ(spy.count(), 0);
    record.setNewName("Autre nom.pdf");
    record.setErrorMessage(std::nullopt);
    // One signal comes from the new name and one from the message; clearing an optional text
    // counts as a change.
    EXPECT_EQ(spy.count(), 2);
}

TEST(WatchedFolderCreation, IsEnabledInProposalModeAndAddedNow)
{
    const auto before = std::chrono::system_clock::now();
    // The caller gives the path and the bookmark. The identifier, the date and both switches are
    // set by the constructor.
    const WatchedFolder folder(std::filesystem::path("/home/ana/Téléchargements"), { 9, 8 });
    EXPECT_TRUE(folder.enabled());
    EXPECT_FALSE(folder.automatic());
    EXPECT_EQ(folder.path(), "/home/ana/Téléchargements");
    EXPECT_EQ(folder.bookmark(), (std::vector<std::uint8_t> { 9, 8 }));
    EXPECT_GE(folder.addedAt(), before);
    EXPECT_LE(folder.addedAt(), std::chrono::system_clock::now());
    // The same path gives a different identifier, so two folders can't be told to be equal by
    // their id alone.
    EXPECT_NE(WatchedFolder(std::filesystem::path("/home/ana/Téléchargements"), {}).id(), folder.id());
}

TEST(WatchedFolderDisplayName, IsTheLastComponentOfThePath)
{
    // In std::filesystem the file name of a path that ends in a slash is empty, and so is that of
    // the root. The second and third cases need more than filename(): one gives the component
    // before the slash, the other the slash itself.
    const std::pair<const char*, const char*> cases[] = {
        { "/home/ana/Téléchargements", "Téléchargements" },
        { "/home/ana/Bureau/", "Bureau" },
        { "/", "/" },
        { "/srv/partage commun", "partage commun" },
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(WatchedFolder(std::filesystem::path(path), {}).displayName(), name);
    }
}

} // namespace
} // namespace lumaro

/*
 * Records and folders are inserted, changed, removed, saved and fetched through the main context
 * of a store on a temporary file. Two sources are checked against each other: the objects the
 * context hands out, and the file itself, read by reopening the store or through a second
 * connection. Changes stay staged in the context until a save, yet fetches already take them into
 * account. Where a test must prove that something reached the disk, it closes the first store
 * before opening the next, so that nothing is answered from memory.
 */
#include "StoreTestSupport.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using testing::makeFolder;
using testing::makeRecord;
using testing::StoreFolder;

// The order of the fetch is kept, so comparing these names checks the order as well as the
// content.
std::vector<std::string> names(const std::vector<std::shared_ptr<RenameRecord>>& records)
{
    std::vector<std::string> list;
    for (const auto& record : records)
        list.push_back(record->originalName());
    return list;
}

TEST(MainContextRoundTrip, EveryFieldComesBackAfterReopening)
{
    StoreFolder folder;
    // This record fills the optional fields and takes extreme numbers; the next one leaves the
    // optional fields empty. Between them both forms of a nullable column are written and read
    // back.
    const auto full = makeRecord("scan 1.pdf", 0, "failed", Uuid::random());
    full->setErrorMessage("Le disque est plein.");
    full->setDevice(-1);
    full->setInode(std::numeric_limits<std::int64_t>::max());
    const auto bare = makeRecord("scan 2.pdf", 1, "pending");
    // No identity is stored as zero in both the device and the inode.
    bare->setIdentity(std::nullopt);
    bare->setAutomatic(false);
    bare->setSourceRaw("fallback");
    const auto watched = makeFolder("/home/ana/Bureau");
    watched->setEnabled(false);
    watched->setAutomatic(true);
    const auto unbookmarked = makeFolder("/home/ana/Téléchargements", 1);
    // An empty bookmark has to be written as a blob of length zero, because the column refuses
    // NULL.
    unbookmarked->setBookmark({});
    {
        // The store ends with this block, so the one opened below has to build its objects from
        // the file.
        const auto store = folder.open();
        for (const auto& record : { full, bare })
            store->mainContext().insert(record);
        for (const auto& record : { watched, unbookmarked })
            store->mainContext().insert(record);
        store->mainContext().save();
    }
    const auto store = folder.open();
    const auto records = store->mainContext().fetchRecords();
    ASSERT_EQ(records.size(), 2u);
    // The bare record is one second newer and so comes first. The fields are compared, not the
    // pointers, since a new store makes new objects.
    EXPECT_EQ(records[0]->fields(), bare->fields());
    EXPECT_EQ(records[1]->fields(), full->fields());
    // The identity is unsigned while the columns are signed: -1 comes back as
    // 18446744073709551615, the same 64 bits. The inode, 9223372036854775807, fits both types and
    // keeps its value.
    EXPECT_EQ(records[1]->identity(), (FileIdentity { std::numeric_limits<std::uint64_t>::max(),
                                          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) }));
    const auto folders = store->mainContext().fetchFolders();
    ASSERT_EQ(folders.size(), 2u);
    // Folders are listed oldest first, the reverse of records.
    EXPECT_EQ(folders[0]->fields(), watched->fields());
    EXPECT_EQ(folders[1]->fields(), unbookmarked->fields());

    SQLite::Database peer(folder.file().string(), SQLite::OPEN_READONLY);
    // SQLite keeps a type with each value, whatever the column declares, so the stored types are
    // asked for directly. This also tells an empty blob from NULL. An identifier is text of 36
    // characters, hyphens included.
    SQLite::Statement row(peer, "SELECT typeof(bookmark), typeof(addedAt), typeof(enabled), length(id) FROM WatchedFolder");
    while (row.executeStep()) {
        EXPECT_EQ(row.getColumn(0).getString(), "blob");
        EXPECT_EQ(row.getColumn(1).getString(), "real");
        EXPECT_EQ(row.getColumn(2).getString(), "integer");
        EXPECT_EQ(row.getColumn(3).getInt(), 36);
    }
    EXPECT_EQ(peer.execAndGet("SELECT count(*) FROM RenameRecord WHERE errorMessage IS NULL AND batchID IS NULL").getInt(), 1);
    EXPECT_EQ(peer.execAndGet("SELECT device FROM RenameRecord WHERE errorMessage IS NOT NULL").getInt64(), -1);
    // The smallest date is that of the record made at second 0. Its quarter of a second is exact
    // in binary, so a loss of the fraction on the way to disk would show.
    EXPECT_DOUBLE_EQ(peer.execAndGet("SELECT min(date) FROM RenameRecord").getDouble(), 794312430.25);
}

TEST(MainContextIdentityMap, EveryFetchGivesTheSameObjectForARow)
{
    StoreFolder folder;
    const Uuid batch = Uuid::random();
    {
        const auto store = folder.open();
        store->mainContext().insert(makeRecord("a.pdf", 0, "done", batch));
        store->mainContext().save();
    }
    // Opening again makes the context build the object from the row instead of handing back the
    // one that was inserted.
    const auto store = folder.open();
    MainContext& context = store->mainContext();
    const auto all = context.fetchRecords();
    ASSERT_EQ(all.size(), 1u);
    // Comparing shared pointers compares addresses, so a second object with equal fields would
    // fail here. A caller relies on this when it changes a record that another part holds.
    EXPECT_EQ(context.fetchRecords("done").at(0), all[0]);
    EXPECT_EQ(context.fetchRecordsWithID(all[0]->id()).at(0), all[0]);
    EXPECT_EQ(context.fetchRecordsInBatch(batch).at(0), all[0]);
    EXPECT_TRUE(all[0]->rowID().has_value());
}

TEST(MainContextFetch, PredicatesAndOrdersSeeStagedInsertsAndUnsavedValues)
{
    StoreFolder folder;
    const auto store = folder.open();
    MainContext& context = store->mainContext();
    const Uuid batch = Uuid::random();
    const auto old = makeRecord("old.pdf", 0, "pending", batch);
    const auto middle = makeRecord("middle.pdf", 10, "done", batch);
    const auto other = makeRecord("other.pdf", 20, "pending");
    for (const auto& record : { old, middle, other })
        context.insert(record);
    context.save();

    const auto staged = makeRecord("staged.pdf", 30, "pending", batch);
    context.insert(staged);
    // From here the file and the memory disagree: middle is done on disk and pending in memory,
    // other is pending on disk and undone in memory. A fetch that trusted the SQL filter alone
    // would miss the first and return the second.
    middle->setStatusRaw("pending");
    other->setStatusRaw("undone");
    context.remove(old);

    EXPECT_EQ(names(context.fetchRecords()), (std::vector<std::string> { "staged.pdf", "other.pdf", "middle.pdf" }));
    // The names are sorted first, so this checks which records match the status and not their
    // order.
    auto pending = names(context.fetchRecords("pending"));
    std::sort(pending.begin(), pending.end());
    EXPECT_EQ(pending, (std::vector<std::string> { "middle.pdf", "staged.pdf" }));
    // The batch has three records, but old is staged for deletion and is left out before any save.
    EXPECT_EQ(names(context.fetchRecordsInBatch(batch)), (std::vector<std::string> { "staged.pdf", "middle.pdf" }));
    EXPECT_EQ(names(context.fetchRecordsWithID(staged->id())), (std::vector<std::string> { "staged.pdf" }));
    EXPECT_TRUE(context.fetchRecordsWithID(old->id()).empty());
    EXPECT_TRUE(context.fetchRecordsWithID(Uuid::random()).empty());

    const auto later = makeFolder("/b", 5);
    const auto earlier = makeFolder("/a", 1);
    // Neither folder has been saved, so their order comes from the dates in memory, not from the
    // order of insertion.
    context.insert(later);
    context.insert(earlier);
    const auto folders = context.fetchFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], earlier);
    EXPECT_EQ(folders[1], later);
}

TEST(MainContextChanges, FlagsFollowTheRecordsAndClearOnlyAfterASave)
{
    StoreFolder folder;
    const auto store = folder.open();
    MainContext& context = store->mainContext();
    const auto record = makeRecord("a.pdf");
    // Making a record tells the context nothing; it counts as a change once it is inserted.
    EXPECT_FALSE(context.hasChanges());
    context.insert(record);
    EXPECT_TRUE(record->hasChanges());
    EXPECT_TRUE(record->isInserted());
    // The row number comes from the database, so a staged record has none.
    EXPECT_FALSE(record->rowID().has_value());
    context.save();
    EXPECT_FALSE(record->hasChanges());
    EXPECT_FALSE(context.hasChanges());

    // Writing the value a field already has must not mark the record, or the context would report
    // changes with nothing new to write.
    record->setNewName(record->newName());
    EXPECT_FALSE(record->hasChanges()) << "an equal write is no change";
    record->setNewName("b.pdf");
    EXPECT_TRUE(record->hasChanges());
    EXPECT_TRUE(context.hasChanges());
    context.save();
    EXPECT_FALSE(record->hasChanges());
}

TEST(MainContextDelete, ADeletedRecordLeavesTheStoreAndStaysUsable)
{
    StoreFolder folder;
    const auto watched = makeFolder("/home/ana/Bureau");
    {
        const auto store = folder.open();
        MainContext& context = store->mainContext();
        context.insert(watched);
        context.insert(makeRecord("a.pdf"));
        context.save();
        const auto held = context.fetchFolders().at(0);
        context.remove(held);
        // The deleted flag is set as soon as the removal is staged and stays after the save, while
        // the flag for changes is cleared by it.
        EXPECT_TRUE(held->isDeleted());
        EXPECT_TRUE(context.fetchFolders().empty());
        context.save();
        EXPECT_TRUE(held->isDeleted());
        EXPECT_FALSE(held->hasChanges());
        EXPECT_EQ(held->displayName(), "Bureau");
        // The object outlives its row for whoever still holds it, and its fields can be read and
        // written. The context no longer follows it, so this write leaves nothing to save.
        held->setEnabled(false);
        EXPECT_FALSE(context.hasChanges()) << "a deleted record is no longer the context's";
    }
    const auto store = folder.open();
    EXPECT_TRUE(store->mainContext().fetchFolders().empty());
    EXPECT_EQ(store->mainContext().fetchRecords().size(), 1u) << "a folder's removal keeps its history";
}

TEST(MainContextDelete, RemovingAStagedInsertDropsItAndReinsertingUndoesADeletion)
{
    StoreFolder folder;
    const auto store = folder.open();
    MainContext& context = store->mainContext();
    const auto staged = makeRecord("staged.pdf");
    context.insert(staged);
    // The insert had not reached the file, so removing it cancels it and leaves no deletion to
    // write.
    context.remove(staged);
    EXPECT_FALSE(context.hasChanges());

    const auto kept = makeRecord("kept.pdf");
    context.insert(kept);
    context.save();
    context.remove(kept);
    // Inserting the record again before the save takes back its deletion, and the save leaves one
    // row, not none or two.
    context.insert(kept);
    context.save();
    EXPECT_EQ(names(context.fetchRecords()), (std::vector<std::string> { "kept.pdf" }));
}

TEST(MainContextFetch, ARowThatCannotBeARecordFailsTheFetchWithAClearError)
{
    StoreFolder folder;
    // Opening the store first creates the tables that the second connection writes to.
    const auto store = folder.open();
    {
        SQLite::Database peer(folder.file().string(), SQLite::OPEN_READWRITE);
        // The other values suit their columns, so the identifier is what makes the row unreadable.
        peer.exec("INSERT INTO WatchedFolder VALUES ('pas-un-identifiant', '/a', x'00', 0.0, 1, 0)");
    }
    try {
        (void)store->mainContext().fetchFolders();
        // Without this line a fetch that threw nothing would pass the test.
        ADD_FAILURE() << "the fetch succeeded";
    } catch (const StoreError& error) {
        // The message has to quote the text it could not read, so that the row can be found in the
        // file.
        EXPECT_NE(error.description().find("« pas-un-identifiant »"), std::string::npos) << error.description();
    }
}

} // namespace
} // namespace lumaro

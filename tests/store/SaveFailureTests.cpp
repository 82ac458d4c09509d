/*
 * Saves are made to fail for real, by a lock held on a second connection or by a trigger in the
 * file, and then repeated once the obstacle is gone. The fixture starts with one pending record
 * already saved, so a test can stage an update of it next to inserts and deletions. After a
 * failure the context must keep its staged changes and flags, and the file must hold none of them.
 * The next save then writes and reports what is left, which is checked on disk through another
 * connection or a reopened store.
 */
#include "StoreTestSupport.h"

#include <SQLiteCpp/Database.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using testing::makeFolder;
using testing::makeRecord;
using testing::StoreFolder;

// A second connection that holds the write lock, so the store's save fails for real.
class Writer {
public:
    explicit Writer(const std::filesystem::path& file) : connection_(file.string(), SQLite::OPEN_READWRITE)
    {
        // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
        // leave the store free to save.
        connection_.exec("BEGIN IMMEDIATE");
    }
    // The rollback gives the lock back with nothing written, so the end of a Writer's block is the
    // moment saving becomes possible again.
    ~Writer() { connection_.exec("ROLLBACK"); }

private:
    SQLite::Database connection_;
};

// An empty string means the save went through. Exceptions of other types pass on and fail the
// test.
std::string failedSave(MainContext& context)
{
    try {
        context.save();
    } catch (const StoreError& error) {
        return error.description();
    }
    return {};
}

class SaveFailure : public ::testing::Test {
protected:
    // Members are built in the order they are declared below: the folder, the store opened in it,
    // the reference to the store's context, then the record. Changing that order would use a
    // member before it exists.
    SaveFailure() : store_(folder_.open()), context_(store_->mainContext())
    {
        // A save that meets the lock gives up after 50 milliseconds, which keeps the tests short.
        context_.setBusyTimeout(std::chrono::milliseconds(50));
        context_.insert(saved_);
        context_.save();
    }

    StoreFolder folder_;
    std::unique_ptr<Store> store_;
    MainContext& context_;
    std::shared_ptr<RenameRecord> saved_ = makeRecord("saved.pdf", 0, "pending");
};

TEST_F(SaveFailure, KeepsEveryChangeStagedAndTheNextSaveWritesThem)
{
    const auto inserted = makeRecord("inserted.pdf", 5);
    // The folder is saved before it is removed, so there is a row to delete; otherwise the removal
    // would merely cancel its insert.
    const auto gone = makeFolder("/home/ana/Bureau");
    context_.insert(gone);
    context_.save();
    context_.remove(gone);
    context_.insert(inserted);
    saved_->setStatusRaw("done");
    QSignalSpy saves(&context_, &MainContext::saved);
    {
        Writer writer(folder_.file());
        const std::string error = failedSave(context_);
        EXPECT_NE(error.find("L'enregistrement a échoué"), std::string::npos) << error;
        EXPECT_NE(error.find("occupée"), std::string::npos) << error;
    }
    // A failed save must not emit saved, or listeners would show rows that are not in the file.
    EXPECT_EQ(saves.count(), 0);
    EXPECT_TRUE(saved_->hasChanges());
    EXPECT_TRUE(inserted->isInserted());
    EXPECT_TRUE(gone->hasChanges());
    // The fetch sees the staged state: the changed record and the new one are both done, and the
    // removed folder is gone.
    EXPECT_EQ(context_.fetchRecords("done").size(), 2u);
    EXPECT_TRUE(context_.fetchFolders().empty());

    // The save that succeeds reports all that the failed one kept staged.
    std::vector<SavedChanges> reports;
    QObject::connect(&context_, &MainContext::saved, [&](const SavedChanges& changes) { reports.push_back(changes); });
    context_.save();
    EXPECT_FALSE(context_.hasChanges());
    ASSERT_EQ(reports.size(), 1u);
    const auto& records = reports.front().renameRecords;
    EXPECT_EQ(records.inserted, std::vector { inserted });
    EXPECT_EQ(records.updated, std::vector { saved_ });
    EXPECT_TRUE(records.deleted.empty());
    const auto& folders = reports.front().watchedFolders;
    EXPECT_TRUE(folders.inserted.empty() && folders.updated.empty());
    EXPECT_EQ(folders.deleted, std::vector { gone });
    // Closing the store also ends its context, so context_ must not be used after this. The
    // reopened store reads what is on disk.
    store_.reset();
    const auto reopened = folder_.open();
    EXPECT_EQ(reopened->mainContext().fetchRecords("done").size(), 2u);
    EXPECT_TRUE(reopened->mainContext().fetchRecords("pending").empty());
    EXPECT_TRUE(reopened->mainContext().fetchFolders().empty());
}

TEST_F(SaveFailure, AFailureAfterSomeRowsWereWrittenRollsThemBackAndKeepsTheFlags)
{
    // A trigger refuses the folder's insert, after the record's update was already written.
    {
        SQLite::Database peer(folder_.file().string(), SQLite::OPEN_READWRITE);
        // ABORT undoes the refused insert but leaves the transaction open with its earlier writes,
        // so the save has to roll those back itself.
        peer.exec("CREATE TRIGGER refuse BEFORE INSERT ON WatchedFolder BEGIN SELECT RAISE(ABORT, 'refusé'); END");
    }
    const auto folder = makeFolder("/home/ana/Bureau");
    context_.insert(folder);
    saved_->setStatusRaw("done");
    const std::string error = failedSave(context_);
    EXPECT_NE(error.find("refusé"), std::string::npos) << error;
    EXPECT_TRUE(saved_->hasChanges());
    EXPECT_TRUE(folder->isInserted());
    {
        SQLite::Database peer(folder_.file().string(), SQLite::OPEN_READWRITE);
        // A separate connection sees committed data, so pending shows that the update did not stay
        // behind.
        EXPECT_EQ(peer.execAndGet("SELECT statusRaw FROM RenameRecord").getString(), "pending");
        // The trigger is part of the file and would refuse the next save too.
        peer.exec("DROP TRIGGER refuse");
    }
    context_.save();
    EXPECT_FALSE(context_.hasChanges());
    SQLite::Database peer(folder_.file().string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(peer.execAndGet("SELECT statusRaw FROM RenameRecord").getString(), "done");
    EXPECT_EQ(peer.execAndGet("SELECT path FROM WatchedFolder").getString(), "/home/ana/Bureau");
}

TEST_F(SaveFailure, ADiscardedInsertNeverReachesTheDiskWithALaterSave)
{
    const auto folder = makeFolder("/home/ana/Téléchargements");
    context_.insert(folder);
    {
        Writer writer(folder_.file());
        EXPECT_NE(failedSave(context_), "");
    }
    // The first call drops the staged insert, so the second finds nothing to discard. The saved
    // record has a row, and leaving it alone here is what sets this apart from a removal.
    EXPECT_TRUE(context_.discardInsert(folder));
    EXPECT_FALSE(context_.discardInsert(folder));
    EXPECT_FALSE(context_.discardInsert(saved_)) << "only a staged insert is discarded";
    EXPECT_TRUE(context_.fetchFolders().empty());

    // A real change makes the later save write something, so the folder would go along if it were
    // still staged.
    saved_->setStatusRaw("done");
    context_.save();
    store_.reset();
    const auto reopened = folder_.open();
    EXPECT_TRUE(reopened->mainContext().fetchFolders().empty());
    EXPECT_EQ(reopened->mainContext().fetchRecords("done").size(), 1u);
}

} // namespace
} // namespace lumaro

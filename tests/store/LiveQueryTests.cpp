/*
 * Saves and field writes on a context are followed through live lists of records and folders,
 * whose signals must be enough to keep a second list in step. A mirror starts from the list's
 * current rows, applies the signals one by one and logs them, and the tests compare the log, the
 * mirror, the live list and at times a fresh fetch. The live list and its mirror have to exist
 * before the changes are staged, since the mirror learns of later changes from signals alone.
 * Inserts and deletions show after a save, while a field write on a listed record is told at once.
 */
#include "StoreTestSupport.h"

#include <SQLiteCpp/Database.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace lumaro {
namespace {

using testing::exactDate;
using testing::makeFolder;
using testing::makeRecord;
using testing::StoreFolder;

// One signal as it was received. The two numbers are the first row and a count, except for a move,
// where they are the old and the new row: { "moved", 0, 3 } takes row 0 to row 3.
struct Step {
    std::string kind;
    int first;
    int second;

    friend bool operator==(const Step&, const Step&) = default;
};

// GoogleTest prints steps through this operator when a comparison fails; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << step.kind << "(" << step.first << ", " << step.second << ")";
}

// A copy of a live query's list kept only from its signals, as a view keeps its rows: each
// signal is taken as it comes, and the steps are written down.
template <class T>
struct Mirror {
    // Copying the rows first gives the signals a starting point that matches the query. The
    // handlers capture this and the query by reference, so a Mirror has to stay where it was
    // built, and no signal may reach it after its end.
    explicit Mirror(LiveQuery<T>& query)
        : rows(query.items())
    {
        QObject::connect(&query, &LiveQuerySignals::inserted, [this, &query](int first, int count) {
            steps.push_back({ "inserted", first, count });
            // The signal carries no records, so they are read from the query's own list at the
            // same rows. That list must already hold them there when the signal is emitted.
            const auto from = query.items().begin() + first;
            rows.insert(rows.begin() + first, from, from + count);
        });
        QObject::connect(&query, &LiveQuerySignals::removed, [this](int first, int count) {
            steps.push_back({ "removed", first, count });
            rows.erase(rows.begin() + first, rows.begin() + first + count);
        });
        QObject::connect(&query, &LiveQuerySignals::moved, [this](int from, int to) {
            steps.push_back({ "moved", from, to });
            // The pointer is copied before the erase, which would otherwise drop it. The target
            // row counts in the list without the moved record: for moved(0, 3) on four rows,
            // erasing leaves three, and inserting at 3 appends.
            const auto record = rows[static_cast<std::size_t>(from)];
            rows.erase(rows.begin() + from);
            rows.insert(rows.begin() + to, record);
        });
        QObject::connect(&query, &LiveQuerySignals::updated, [this, &query](int first, int count) {
            steps.push_back({ "updated", first, count });
            // Both lists share the record objects, so an update needs no copying. What is checked
            // is that the two lists hold the same object at that row; at() throws if the row is
            // out of range.
            for (int row = first; row < first + count; ++row)
                EXPECT_EQ(rows.at(static_cast<std::size_t>(row)), query.items().at(static_cast<std::size_t>(row)))
                    << "an update names the row its record stands at";
        });
    }

    std::vector<std::shared_ptr<T>> rows;
    std::vector<Step> steps;
};

// The original name serves as the label because the tests here change the new name and leave this
// one alone.
std::vector<std::string> names(const std::vector<std::shared_ptr<RenameRecord>>& records)
{
    std::vector<std::string> list;
    for (const auto& record : records)
        list.push_back(record->originalName());
    return list;
}

// Four saved records, newest first at rows 0 to 3: d30, d20, d10, d0.
struct History : testing::OpenStore {
    // The members below are built before this body runs. One save writes all five, so a test
    // begins with rows on disk and nothing staged.
    History()
    {
        for (const auto& record : { d0, d10, d20, d30 })
            context.insert(record);
        context.insert(desk);
        context.save();
    }

    std::shared_ptr<RenameRecord> d0 = makeRecord("d0.pdf", 0);
    std::shared_ptr<RenameRecord> d10 = makeRecord("d10.pdf", 10);
    std::shared_ptr<RenameRecord> d20 = makeRecord("d20.pdf", 20);
    std::shared_ptr<RenameRecord> d30 = makeRecord("d30.pdf", 30);
    std::shared_ptr<WatchedFolder> desk = makeFolder("/home/ana/Bureau");
};

TEST(LiveRecordsSignals, EachSaveIsAppliedAsRangedStepsThatAViewCanFollow)
{
    // The stage makes its changes without saving. The steps are those the save must emit, and the
    // order is the list of names after it.
    struct Case {
        const char* name;
        std::function<void(History&)> stage;
        std::vector<Step> steps;
        std::vector<std::string> order;
    };
    // The returned lambda outlives this call, so it copies the seconds. It makes its record when
    // it is run, inside the history of its own case.
    const auto insert = [](int seconds) {
        return [seconds](History& h) { h.context.insert(makeRecord("new.pdf", seconds)); };
    };
    // Rows follow from the dates, newest first. With 30, 20, 10 and 0 listed, 15 goes in at row 2
    // and -5 at row 4, the end. A second 20 also lands at row 2, behind the row that was there. A
    // date changed from 20 to 21 stays between 30 and 10, so it gives an update without a move; a
    // move is followed by an update at the new row.
    const Case cases[] = {
        { "a newest record", insert(40), { { "inserted", 0, 1 } }, { "new.pdf", "d30.pdf", "d20.pdf", "d10.pdf", "d0.pdf" } },
        { "an oldest record", insert(-5), { { "inserted", 4, 1 } }, { "d30.pdf", "d20.pdf", "d10.pdf", "d0.pdf", "new.pdf" } },
        { "a record in between", insert(15), { { "inserted", 2, 1 } },
            { "d30.pdf", "d20.pdf", "new.pdf", "d10.pdf", "d0.pdf" } },
        { "a record of the same date comes after the older row", insert(20), { { "inserted", 2, 1 } },
            { "d30.pdf", "d20.pdf", "new.pdf", "d10.pdf", "d0.pdf" } },
        { "a field changed in place", [](History& h) { h.d10->setStatusRaw("undone"); }, { { "updated", 2, 1 } },
            { "d30.pdf", "d20.pdf", "d10.pdf", "d0.pdf" } },
        { "a date changed within its place", [](History& h) { h.d20->setDate(exactDate(21)); }, { { "updated", 1, 1 } },
            { "d30.pdf", "d20.pdf", "d10.pdf", "d0.pdf" } },
        { "the newest made the oldest", [](History& h) { h.d30->setDate(exactDate(-10)); },
            { { "moved", 0, 3 }, { "updated", 3, 1 } }, { "d20.pdf", "d10.pdf", "d0.pdf", "d30.pdf" } },
        { "the oldest moved up", [](History& h) { h.d0->setDate(exactDate(25)); },
            { { "moved", 3, 1 }, { "updated", 1, 1 } }, { "d30.pdf", "d0.pdf", "d20.pdf", "d10.pdf" } },
        { "a record deleted", [](History& h) { h.context.remove(h.d20); }, { { "removed", 1, 1 } },
            { "d30.pdf", "d10.pdf", "d0.pdf" } },
        { "deletions, updates and insertions in one save",
            [](History& h) {
                // Rows in a step count from the list as the steps before it left it. Removing d30
                // leaves d20, d10, d0, so the update of d0 names row 2, not 3. The new record then
                // goes in at row 0.
                h.context.remove(h.d30);
                h.d0->setNewName("Devis.pdf");
                h.context.insert(makeRecord("new.pdf", 40));
            },
            { { "removed", 0, 1 }, { "updated", 2, 1 }, { "inserted", 0, 1 } },
            { "new.pdf", "d20.pdf", "d10.pdf", "d0.pdf" } },
        { "a save of folders only", [](History& h) { h.desk->setEnabled(false); }, {},
            { "d30.pdf", "d20.pdf", "d10.pdf", "d0.pdf" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new history for each case keeps one case's changes out of the next. The live list
        // opens after its save, so it starts with the four rows.
        History history;
        LiveRecords records(history.context);
        Mirror<RenameRecord> mirror(records);
        QSignalSpy changed(&records, &LiveRecords::changed);
        c.stage(history);
        // Writes before the save tell their own rows; only the save's steps are compared.
        mirror.steps.clear();
        history.context.save();
        EXPECT_EQ(mirror.steps, c.steps);
        EXPECT_EQ(names(records.records()), c.order);
        EXPECT_EQ(mirror.rows, records.records());
        // The pointers are compared, so the live list must hold the same objects as the fetch, in
        // the same order.
        EXPECT_EQ(records.records(), history.context.fetchRecords()) << "the list is what a fetch gives";
        // However many steps a save needs, it ends in one changed signal, and a save that touched
        // no record gives none. The spy listened while the changes were staged too, so a field
        // write must not emit changed.
        EXPECT_EQ(changed.count(), c.steps.empty() ? 0 : 1);
    }
}

TEST(LiveRecordsSignals, AFieldWrittenBeforeItsSaveUpdatesItsRowAtOnce)
{
    History history;
    LiveRecords records(history.context);
    Mirror<RenameRecord> mirror(records);
    QSignalSpy changed(&records, &LiveRecords::changed);
    // d10 stands at row 2, behind d30 and d20, and its update is told with no save. The staged
    // record changes as well, but it has no row to name yet.
    history.d10->setStatusRaw("undone");
    const auto staged = makeRecord("staged.pdf", 50);
    history.context.insert(staged);
    staged->setNewName("Devis.pdf");
    EXPECT_EQ(mirror.steps, (std::vector<Step> { { "updated", 2, 1 } })) << "a staged record is not listed yet";
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(records.rowOf(*history.d10), 2);
    // A record that is not listed has row -1.
    EXPECT_EQ(records.rowOf(*staged), -1);
}

TEST(LiveFoldersSignals, FoldersListOldestFirstAndFollowTheirSaves)
{
    History history;
    LiveFolders folders(history.context);
    Mirror<WatchedFolder> mirror(folders);
    const auto earlier = makeFolder("/home/ana/Images", -5);
    const auto later = makeFolder("/home/ana/Téléchargements", 5);
    // The later folder is staged first, so the final order has to come from the dates and not from
    // the order of insertion.
    history.context.insert(later);
    history.context.insert(earlier);
    history.context.save();
    history.context.remove(history.desk);
    history.context.save();
    // The first save puts the later folder behind the desk at row 1, then the earlier one in front
    // at row 0. That pushes the desk to row 1, where the second save removes it.
    EXPECT_EQ(mirror.steps, (std::vector<Step> { { "inserted", 1, 1 }, { "inserted", 0, 1 }, { "removed", 1, 1 } }));
    EXPECT_EQ(folders.folders(), (std::vector { earlier, later }));
    EXPECT_EQ(mirror.rows, folders.folders());
}

TEST(LiveQueries, AListThatCouldNotBeFetchedIsFetchedAgainAfterTheNextSave)
{
    StoreFolder folder;
    const auto store = folder.open();
    MainContext& context = store->mainContext();
    context.insert(makeRecord("kept.pdf", 0));
    context.save();
    // This connection writes behind the store's back, so the context learns nothing of its rows
    // until it fetches again.
    SQLite::Database peer(folder.file().string(), SQLite::OPEN_READWRITE);
    peer.exec("INSERT INTO RenameRecord VALUES ('pas-un-identifiant', 0.0, '/home/ana', 'peer.pdf', 'Devis.pdf', 0, 0, "
              "'done', 'model', 0.5, 0, NULL, NULL)");
    // One row whose id cannot be read fails the whole fetch, so even kept.pdf is missing. The
    // constructor doesn't throw; it leaves the list empty.
    LiveRecords records(context);
    EXPECT_TRUE(records.records().empty()) << "an unreadable store lists nothing";
    peer.exec("UPDATE RenameRecord SET id = '" + Uuid::random().string() + "' WHERE id = 'pas-un-identifiant'");
    // The row is readable by now, yet the list is still empty, and so is the mirror. It can reach
    // three rows only if the new fetch is told through signals as well.
    Mirror<RenameRecord> mirror(records);
    context.insert(makeRecord("new.pdf", 10));
    context.save();
    // The peer's row has date 0.0, far below the dates makeRecord gives, so it comes last.
    EXPECT_EQ(names(records.records()), (std::vector<std::string> { "new.pdf", "kept.pdf", "peer.pdf" }));
    EXPECT_EQ(mirror.rows, records.records());
}

TEST(LiveQueries, ChangeAfterASaveThatTouchedTheirType)
{
    StoreFolder folder;
    const auto store = folder.open();
    MainContext& context = store->mainContext();
    const auto first = makeRecord("first.pdf", 0);
    context.insert(first);
    // Second 5 leaves room for the folder of second 1, which must later come in front of it.
    context.insert(makeFolder("/b", 5));
    context.save();

    LiveRecords records(context);
    LiveFolders folders(context);
    ASSERT_EQ(records.records().size(), 1u);
    ASSERT_EQ(folders.folders().size(), 1u);
    QSignalSpy recordsChanged(&records, &LiveRecords::changed);
    QSignalSpy foldersChanged(&folders, &LiveFolders::changed);

    const auto newer = makeRecord("newer.pdf", 60);
    context.insert(newer);
    EXPECT_EQ(records.records().size(), 1u) << "a staged insert shows after its save";
    context.save();
    // A save tells the lists of the types it wrote: this one held a record and no folder.
    EXPECT_EQ(recordsChanged.count(), 1);
    EXPECT_EQ(foldersChanged.count(), 0);
    ASSERT_EQ(records.records().size(), 2u);
    EXPECT_EQ(records.records()[0], newer);
    EXPECT_EQ(records.records()[1], first);

    // Second 120 passes the 60 of the newer record, so the first one goes from row 1 to row 0.
    first->setDate(testing::exactDate(120));
    context.save();
    EXPECT_EQ(records.records()[0], first) << "a changed date moves the record";

    const auto earlier = makeFolder("/a", 1);
    context.insert(earlier);
    context.save();
    EXPECT_EQ(foldersChanged.count(), 1);
    // The two are the insert and the changed date; the save of a folder added none.
    EXPECT_EQ(recordsChanged.count(), 2);
    ASSERT_EQ(folders.folders().size(), 2u);
    EXPECT_EQ(folders.folders()[0], earlier);

    context.remove(earlier);
    context.save();
    EXPECT_EQ(foldersChanged.count(), 2);
    ASSERT_EQ(folders.folders().size(), 1u);
    EXPECT_EQ(folders.folders()[0]->path(), "/b");
}

} // namespace
} // namespace lumaro

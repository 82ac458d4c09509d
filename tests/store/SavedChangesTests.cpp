// What a save reports having written, per record type, for every way a change can be staged.
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumaro {
namespace {

using testing::makeFolder;
using testing::makeRecord;
using testing::StoreFolder;

// The comparison is the defaulted one, member by member and element by element, so the order of
// names counts: a report of fresh.pdf then other.pdf differs from one of other.pdf then fresh.pdf.
struct Named {
    std::vector<std::string> inserted;
    std::vector<std::string> updated;
    std::vector<std::string> deleted;

    friend bool operator==(const Named&, const Named&) = default;
};

// GoogleTest prints both sides of a failed EXPECT_EQ through this operator. A single update shows
// as "[ ][ second.pdf ][ ]", in the order inserted, updated, deleted.
std::ostream& operator<<(std::ostream& out, const Named& named)
{
    for (const auto* list : { &named.inserted, &named.updated, &named.deleted }) {
        out << "[";
        for (const auto& name : *list)
            out << " " << name;
        out << " ]";
    }
    return out;
}

// Reduces a report to names so that it can be compared with a literal; the caller passes how a
// record of its type is named.
template <class T, class Name>
Named named(const RecordChanges<T>& changes, Name name)
{
    Named result;
    // Each source list is paired by pointer with its destination, so the push_back below lands in
    // result and not in a copy.
    for (const auto& [from, to] : { std::pair { &changes.inserted, &result.inserted },
             std::pair { &changes.updated, &result.updated }, std::pair { &changes.deleted, &result.deleted } })
        for (const auto& record : *from)
            to->push_back(name(*record));
    return result;
}

// Three saved records and one saved folder, and the reports of the saves that follow.
struct SavedGround : testing::OpenStore {
    // The members declared below are already built when this body runs, so the records can be
    // inserted here.
    SavedGround()
    {
        for (const auto& record : { first, second, third })
            context.insert(record);
        context.insert(desk);
        context.save();
        // Connected after the setup save, so reports holds just what the case under test causes.
        // The lambda keeps this, so a SavedGround must stay where it was built.
        QObject::connect(&context, &MainContext::saved, [this](const SavedChanges& changes) { reports.push_back(changes); });
    }

    // The cases change the new name, confidence or status, which leaves the original name fit to
    // identify a record in the expected lists.
    std::shared_ptr<RenameRecord> first = makeRecord("first.pdf", 0);
    std::shared_ptr<RenameRecord> second = makeRecord("second.pdf", 10);
    std::shared_ptr<RenameRecord> third = makeRecord("third.pdf", 20);
    std::shared_ptr<WatchedFolder> desk = makeFolder("/home/ana/Bureau");
    // Built but not inserted: these three are for the cases that stage an insertion themselves.
    std::shared_ptr<RenameRecord> fresh = makeRecord("fresh.pdf", 30);
    std::shared_ptr<RenameRecord> other = makeRecord("other.pdf", 40);
    std::shared_ptr<WatchedFolder> downloads = makeFolder("/home/ana/Téléchargements", 5);
    std::vector<SavedChanges> reports;
};

TEST(SavedChanges, EachSaveReportsWhatItInsertedUpdatedAndDeleted)
{
    // With reported false, the save must emit no signal at all, and the two expected lists are not
    // looked at.
    struct Case {
        const char* name;
        std::function<void(SavedGround&)> stage;
        bool reported;
        Named records;
        Named folders;
    };
    const Case cases[] = {
        { "a field written", [](SavedGround& g) { g.second->setNewName("Devis.pdf"); }, true,
            { {}, { "second.pdf" }, {} }, {} },
        { "an equal value written", [](SavedGround& g) { g.second->setNewName(g.second->newName()); }, false, {}, {} },
        { "a deletion", [](SavedGround& g) { g.context.remove(g.third); }, true, { {}, {}, { "third.pdf" } }, {} },
        { "insertions in the order they were staged",
            [](SavedGround& g) {
                // The other record has the later date (40 against 30) and is staged first, so
                // sorting by date would not give the expected order.
                g.context.insert(g.other);
                g.context.insert(g.fresh);
            },
            true, { { "other.pdf", "fresh.pdf" }, {}, {} }, {} },
        { "an insertion written before its save",
            [](SavedGround& g) {
                // The write follows the staging but precedes the first save, so it belongs to the
                // insertion and must not appear as an update too.
                g.context.insert(g.fresh);
                g.fresh->setNewName("Devis.pdf");
            },
            true, { { "fresh.pdf" }, {}, {} }, {} },
        { "a record written, then deleted",
            [](SavedGround& g) {
                // The deletion outweighs the pending write: the record is expected under deleted
                // alone.
                g.second->setNewName("Devis.pdf");
                g.context.remove(g.second);
            },
            true, { {}, {}, { "second.pdf" } }, {} },
        { "a deletion taken back",
            [](SavedGround& g) {
                // Inserting a record staged for deletion cancels the deletion, and with no field
                // changed there is nothing left to save.
                g.context.remove(g.third);
                g.context.insert(g.third);
            },
            false, {}, {} },
        { "a deletion taken back after a write",
            [](SavedGround& g) {
                // Unlike the case above, the earlier write must survive the round trip, so the
                // record comes out as an update and not as an insertion.
                g.third->setNewName("Devis.pdf");
                g.context.remove(g.third);
                g.context.insert(g.third);
            },
            true, { {}, { "third.pdf" }, {} }, {} },
        { "a staged insertion dropped",
            [](SavedGround& g) {
                // The record had no row yet, so dropping it leaves neither an insertion nor a
                // deletion to report.
                g.context.insert(g.fresh);
                g.context.remove(g.fresh);
            },
            false, {}, {} },
        { "updates in row order, whatever the order of the writes",
            [](SavedGround& g) {
                // Written third then first, yet expected first then third, the order in which the
                // setup inserted them.
                g.third->setConfidence(0.1);
                g.first->setConfidence(0.2);
            },
            true, { {}, { "first.pdf", "third.pdf" }, {} }, {} },
        { "both types in one save",
            [](SavedGround& g) {
                // Three changes across two types must arrive in one signal, which the check for
                // exactly one report confirms.
                g.first->setStatusRaw("undone");
                g.desk->setEnabled(false);
                g.context.insert(g.downloads);
            },
            true, { {}, { "first.pdf" }, {} }, { { "/home/ana/Téléchargements" }, { "/home/ana/Bureau" }, {} } },
        { "a folder removed", [](SavedGround& g) { g.context.remove(g.desk); }, true, {}, { {}, {}, { "/home/ana/Bureau" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps rows and staged changes from leaking into the next one.
        SavedGround ground;
        c.stage(ground);
        ground.context.save();
        // This has to be an ASSERT: front() below needs a report to exist. A failure here also
        // ends the remaining cases.
        ASSERT_EQ(ground.reports.size(), c.reported ? 1u : 0u);
        // Checked before the early continue, so cases without a report must leave nothing pending
        // either.
        EXPECT_FALSE(ground.context.hasChanges());
        if (!c.reported)
            continue;
        const SavedChanges& report = ground.reports.front();
        EXPECT_EQ(named(report.renameRecords, [](const RenameRecord& r) { return r.originalName(); }), c.records);
        EXPECT_EQ(named(report.watchedFolders, [](const WatchedFolder& f) { return f.path(); }), c.folders);
        for (const auto& record : report.renameRecords.inserted)
            EXPECT_TRUE(record->rowID().has_value()) << "an inserted record has its row when it is reported";
    }
}

TEST(SavedChanges, ARecordThatOutlivesItsStoreCanStillBeWritten)
{
    StoreFolder folder;
    auto store = folder.open();
    store->mainContext().insert(makeRecord("kept.pdf"));
    store->mainContext().save();
    // Taken before the store goes away, so the test still has a record to write to afterwards.
    const auto held = store->mainContext().fetchRecords().at(0);
    // From here on the setter has no open store behind it; it must still change the field and mark
    // the record as changed.
    store.reset();
    held->setNewName("Devis.pdf");
    EXPECT_EQ(held->newName(), "Devis.pdf");
    EXPECT_TRUE(held->hasChanges());
}

} // namespace
} // namespace lumaro

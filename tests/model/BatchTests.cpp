/*
 * Checks the in-memory model of a batch: its counters and lists, the states of its items and the
 * signals that say which rows changed. Most tests fill a Batch, change it through its setters and
 * compare values, counts and signals, without a coordinator or a real file. Two helpers make the
 * proposals and items; the proposal's id finds an item, and equality decides whether a write is a
 * change. A spy records only from the moment it is attached, so a batch is filled before its spies
 * are made.
 */
#include "model/Batch.h"
#include "model/PendingProposal.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lumaro {
namespace {

using Item = Batch::Item;
using State = Batch::Item::State;

// Each call draws a new random id, so two proposals with the same title and confidence are still
// different ones. A test that needs the same proposal twice must copy one result.
Proposal proposal(const std::string& title, double confidence)
{
    Proposal made;
    made.id = Uuid::random();
    made.url = "/home/léa/Téléchargements/IMG_0042.jpg";
    made.title = title;
    made.baseName = "2024-03-01 " + title;
    made.confidence = confidence;
    return made;
}

// The confidence 0.8 passes the threshold 0.6, so the item is ticked whatever its state. Renamed
// and failed items made here therefore keep a set flag, and the counting test can show that it is
// ignored for them.
Item itemIn(const State& state)
{
    auto item = Item::make(proposal("Facture EDF", 0.8), 0.6);
    item.state = state;
    return item;
}

// Every change signal of a batch, counted by name.
class SignalLog {
public:
    // Changes made before construction go unseen, so fill the batch first. The names are the keys
    // the test table compares with. Signals that carry row numbers, such as itemsUpdated, are not
    // recorded here; the tests that need them attach their own spies.
    explicit SignalLog(Batch& batch)
    {
        add(batch, "total", &Batch::totalChanged);
        add(batch, "analysed", &Batch::analysedChanged);
        add(batch, "items", &Batch::itemsChanged);
        add(batch, "cancelled", &Batch::cancelledChanged);
        add(batch, "wellNamed", &Batch::wellNamedChanged);
        add(batch, "noTitleBefore", &Batch::noTitleBeforeChanged);
        add(batch, "alreadyDone", &Batch::alreadyDoneChanged);
        add(batch, "notLocal", &Batch::notLocalChanged);
        add(batch, "subfolders", &Batch::subfoldersChanged);
        add(batch, "noTitle", &Batch::noTitleChanged);
    }

    // The signals emitted since the last call, with their counts.
    [[nodiscard]] std::map<std::string, qsizetype> take()
    {
        // Only a signal that fired gets an entry, so an empty map means silence and comparing
        // whole maps also catches a signal of the wrong field. Clearing the spy starts the next
        // count at zero.
        std::map<std::string, qsizetype> emitted;
        for (auto& [name, spy] : spies_) {
            if (!spy->isEmpty()) {
                emitted[name] = spy->count();
                spy->clear();
            }
        }
        return emitted;
    }

private:
    void add(Batch& batch, const std::string& name, void (Batch::*signal)())
    {
        spies_.emplace(name, std::make_unique<QSignalSpy>(&batch, signal));
    }
    // QSignalSpy cannot be copied, so the map owns each one through a pointer.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies_;
};

TEST(Batch, StartsEmptyWithANewIdentifier)
{
    const Batch batch("Téléchargements", "/home/léa/Téléchargements", true);
    const Batch other("Bureau", "/home/léa/Bureau", false);
    EXPECT_NE(batch.id(), other.id());
    EXPECT_NE(batch.id(), Uuid {});
    EXPECT_EQ(batch.folderName(), "Téléchargements");
    EXPECT_EQ(batch.url(), "/home/léa/Téléchargements");
    EXPECT_TRUE(batch.access());
    EXPECT_FALSE(other.access());
    EXPECT_EQ(batch.total(), 0);
    EXPECT_EQ(batch.analysed(), 0);
    EXPECT_TRUE(batch.items().empty());
    EXPECT_FALSE(batch.cancelled());
    EXPECT_TRUE(batch.wellNamed().empty());
    EXPECT_TRUE(batch.noTitleBefore().empty());
    EXPECT_EQ(batch.alreadyDone(), 0);
    EXPECT_EQ(batch.notLocal(), 0);
    EXPECT_EQ(batch.subfolders(), 0);
    EXPECT_EQ(batch.noTitle(), 0);
    EXPECT_EQ(batch.renamedCount(), 0);
    EXPECT_FALSE(batch.isAnalysing()) << "a batch with nothing queued is analysed";
}

TEST(Batch, RenamedCountCountsOnlyRenamedItems)
{
    Batch batch("Bureau", "/home/léa/Bureau", true);
    batch.setItems({ itemIn(State::renamed("a.pdf")), itemIn(State::renamed("b.pdf")),
        itemIn(State::failed("Le fichier a disparu.")), itemIn(State::proposed()) });
    EXPECT_EQ(batch.renamedCount(), 2);

    // The batch undo makes a renamed item a proposal again.
    auto undone = batch.items().front();
    undone.state = State::proposed();
    ASSERT_TRUE(batch.setItem(undone));
    EXPECT_EQ(batch.renamedCount(), 1);
}

// Both the case and the text must take part. With the text alone, renamed x would equal failed x;
// with the case alone, a new file name or message would pass for an equal write and not be
// signalled.
TEST(Batch, StatesAreEqualWhenCaseAndTextAre)
{
    struct Case {
        const char* label;
        State a;
        State b;
        bool equal;
    };
    const Case cases[] = {
        { "renamed, different names", State::renamed("a.pdf"), State::renamed("b.pdf"), false },
        { "renamed, same name", State::renamed("a.pdf"), State::renamed("a.pdf"), true },
        { "failed, same message", State::failed("Refusé"), State::failed("Refusé"), true },
        { "failed, different messages", State::failed("Refusé"), State::failed("Absent"), false },
        { "proposed", State::proposed(), State {}, true },
        { "renamed and failed, same text", State::renamed("x"), State::failed("x"), false },
        { "renamed with no name and proposed", State::renamed(""), State::proposed(), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

TEST(Batch, EachChangeSignalsItsFieldOnceAndAnEqualWriteNothing)
{
    struct Case {
        const char* signal;
        std::function<void(Batch&)> write;
        bool repeatIsEqual; // an append always changes the list
    };
    // Edits a copy of the first item and writes it back, so the batch must already hold one. The
    // assertion returns from this lambda only, which must return void for it; the loop goes on to
    // its signal check.
    const auto changedItem = [](Batch& batch, const std::function<void(Item&)>& edit) {
        auto item = batch.items().front();
        edit(item);
        ASSERT_TRUE(batch.setItem(item));
    };
    // Made once and used by both runs of the write. Built inside the lambda it would get a new
    // proposal id each time, and the second list would not equal the first.
    const auto replacement = itemIn(State::failed("Refusé"));
    // Writing the same title or state again leaves an equal item and stays silent. Flipping
    // selected reads the current flag, so a second run would flip it back and be a real change,
    // hence false there.
    const Case cases[] = {
        { "total", [](Batch& b) { b.setTotal(4); }, true },
        { "analysed", [](Batch& b) { b.setAnalysed(2); }, true },
        { "cancelled", [](Batch& b) { b.setCancelled(true); }, true },
        { "alreadyDone", [](Batch& b) { b.setAlreadyDone(3); }, true },
        { "notLocal", [](Batch& b) { b.setNotLocal(1); }, true },
        { "subfolders", [](Batch& b) { b.setSubfolders(2); }, true },
        { "noTitle", [](Batch& b) { b.setNoTitle(5); }, true },
        { "wellNamed", [](Batch& b) { b.setWellNamed({ "/d/Contrat de bail.pdf" }); }, true },
        { "noTitleBefore", [](Batch& b) { b.setNoTitleBefore({ "/d/scan.pdf" }); }, true },
        { "items", [&](Batch& b) { b.setItems({ replacement }); }, true },
        { "items", [&](Batch& b) { changedItem(b, [](Item& i) { i.title = "Facture EDF mars"; }); }, true },
        { "items", [&](Batch& b) { changedItem(b, [](Item& i) { i.selected = !i.selected; }); }, false },
        { "items", [&](Batch& b) { changedItem(b, [](Item& i) { i.state = State::renamed("x.pdf"); }); }, true },
        { "items", [](Batch& b) { b.appendItem(itemIn(State::proposed())); }, false },
        { "wellNamed", [](Batch& b) { b.appendWellNamed("/d/Relevé.pdf"); }, false },
        { "noTitleBefore", [](Batch& b) { b.appendNoTitleBefore("/d/IMG_1.jpg"); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        Batch batch("Bureau", "/home/léa/Bureau", true);
        // Gives changedItem an item to edit, before the log exists, so that this append is not
        // counted.
        batch.appendItem(itemIn(State::proposed()));
        SignalLog log(batch);
        c.write(batch);
        EXPECT_EQ(log.take(), (std::map<std::string, qsizetype> { { c.signal, 1 } }));
        if (c.repeatIsEqual) {
            c.write(batch);
            EXPECT_TRUE(log.take().empty()) << "an equal write signalled";
        }
    }
}

// The two items have the same title and confidence, so only the id tells them apart. A write for
// an unknown id returns false, adds no item and emits nothing.
TEST(Batch, ItemsAreFoundAndReplacedByTheirProposalsId)
{
    Batch batch("Bureau", "/home/léa/Bureau", true);
    const auto first = Item::make(proposal("Facture EDF", 0.8), 0.6);
    const auto second = Item::make(proposal("Facture EDF", 0.8), 0.6);
    batch.setItems({ first, second });
    ASSERT_NE(batch.item(second.id()), nullptr);
    EXPECT_EQ(*batch.item(second.id()), second);

    auto edited = second;
    edited.title = "Quittance de loyer";
    ASSERT_TRUE(batch.setItem(edited));
    EXPECT_EQ(batch.items().at(0), first);
    EXPECT_EQ(batch.items().at(1).title, "Quittance de loyer");

    SignalLog log(batch);
    const auto stranger = Item::make(proposal("Inconnu", 0.9), 0.6);
    EXPECT_FALSE(batch.setItem(stranger));
    EXPECT_EQ(batch.item(stranger.id()), nullptr);
    EXPECT_EQ(batch.items().size(), 2U);
    EXPECT_TRUE(log.take().empty());
}

// A rule may change many rows but emits itemsChanged and itemsUpdated once each, or neither when
// no flag changed. The range goes from the first to the last changed row and can include unchanged
// rows between them.
TEST(Batch, SelectionRulesAreOneChangeOverTheRowsTheyChanged)
{
    // Confidences and flags: 0.6 clear, 0.59 ticked, 0.9 ticked, a renamed 0.95 clear, 0.3 clear.
    const auto make = [] {
        std::vector<Item> items;
        for (const auto& [confidence, selected] : std::vector<std::pair<double, bool>> {
                 { 0.6, false }, { 0.59, true }, { 0.9, true }, { 0.95, false }, { 0.3, false } }) {
            auto item = Item::make(proposal("Titre", confidence), 0.6);
            item.selected = selected;
            items.push_back(item);
        }
        // At 0.95 this row reaches every limit used below, so its clear flag shows that
        // selectAtLeast passes over renamed items.
        items[3].state = State::renamed("Titre.pdf");
        return items;
    };
    struct Case {
        const char* label;
        std::function<void(Batch&)> rule;
        std::vector<bool> selected;
        // The first and last rows the change names; none when nothing changed.
        std::optional<std::pair<qsizetype, qsizetype>> range;
    };
    // With 0.6, row 0 is ticked, row 1 at 0.59 is cleared and row 2 stays ticked, so the range is
    // 0 to 1. With 0.3, only rows 0 and 4 change, yet the range spans all five. With 0.95, rows 1
    // and 2 are cleared.
    const Case cases[] = {
        { "select at least 0.6", [](Batch& b) { b.selectAtLeast(0.6); }, { true, false, true, false, false },
            std::pair<qsizetype, qsizetype> { 0, 1 } },
        { "select at least 0.3: the renamed item keeps its flag", [](Batch& b) { b.selectAtLeast(0.3); },
            { true, true, true, false, true }, std::pair<qsizetype, qsizetype> { 0, 4 } },
        { "select at least 0.95", [](Batch& b) { b.selectAtLeast(0.95); },
            { false, false, false, false, false }, std::pair<qsizetype, qsizetype> { 1, 2 } },
        { "deselect all", [](Batch& b) { b.deselectAll(); }, { false, false, false, false, false },
            std::pair<qsizetype, qsizetype> { 1, 2 } },
        { "deselect all when nothing is ticked", [](Batch& b) { b.deselectAll(); },
            { false, false, false, false, false }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Batch batch("Bureau", "/home/léa/Bureau", true);
        batch.setItems(make());
        // The case without a range needs all flags clear beforehand. The spies come later, so this
        // change is not counted.
        if (!c.range)
            batch.deselectAll();
        QSignalSpy changed(&batch, &Batch::itemsChanged);
        QSignalSpy updated(&batch, &Batch::itemsUpdated);
        c.rule(batch);
        std::vector<bool> selected;
        for (const auto& item : batch.items())
            selected.push_back(item.selected);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(changed.count(), c.range ? 1 : 0);
        ASSERT_EQ(updated.count(), c.range ? 1 : 0);
        if (c.range) {
            EXPECT_EQ(updated.front().at(0).value<qsizetype>(), c.range->first);
            EXPECT_EQ(updated.front().at(1).value<qsizetype>(), c.range->second);
        }
        const auto ticked = std::count_if(batch.items().begin(), batch.items().end(),
            [](const Item& item) { return item.selected && item.state == State::proposed(); });
        EXPECT_EQ(batch.selectedCount(), ticked);
    }
}

TEST(Batch, CountsFollowEveryWayTheItemsChange)
{
    Batch batch("Bureau", "/home/léa/Bureau", true);
    const auto counts = [&] {
        return std::vector<std::int64_t> { batch.selectedCount(), batch.renamedCount(),
            batch.proposedCount() };
    };
    // Selected and proposed, renamed, proposed.
    EXPECT_EQ(counts(), (std::vector<std::int64_t> { 0, 0, 0 }));
    // All three items are ticked, but only the proposed one counts as selected. The failed one is
    // in none of the counts.
    batch.setItems(
        { itemIn(State::proposed()), itemIn(State::failed("Refusé")), itemIn(State::renamed("a.pdf")) });
    EXPECT_EQ(counts(), (std::vector<std::int64_t> { 1, 1, 1 }));
    batch.appendItem(itemIn(State::proposed()));
    EXPECT_EQ(counts(), (std::vector<std::int64_t> { 2, 1, 2 }));
    batch.setSelected(0, false);
    EXPECT_EQ(counts(), (std::vector<std::int64_t> { 1, 1, 2 }));
    auto renamed = batch.items()[3];
    renamed.state = State::renamed("b.pdf");
    // Row 3 was the last selected proposal. Its flag stays set, but once renamed it leaves the
    // selected and proposed counts, which gives 0, 2 and 1.
    batch.setItemAt(3, renamed);
    EXPECT_EQ(counts(), (std::vector<std::int64_t> { 0, 2, 1 }));
    // The batch undo: every renamed item proposed again, its flag kept.
    batch.proposeRenamedAgain();
    // Rows 2 and 3 are proposals again with their flags still set, hence 2 selected. Row 0 stays
    // clear and is the third proposal; the failed row remains failed.
    EXPECT_EQ(counts(), (std::vector<std::int64_t> { 2, 0, 3 }));
    EXPECT_EQ(batch.items()[1].state, State::failed("Refusé"));
    batch.deselectAll();
    EXPECT_EQ(counts(), (std::vector<std::int64_t> { 0, 0, 3 }));
}

// Each kind of change has its own signal with or without rows: updated, appended or replaced.
// itemsChanged accompanies them, so a listener can follow either.
TEST(Batch, AWriteByPositionNamesThatPosition)
{
    Batch batch("Bureau", "/home/léa/Bureau", true);
    batch.setItems({ itemIn(State::proposed()), itemIn(State::proposed()), itemIn(State::proposed()) });
    QSignalSpy changed(&batch, &Batch::itemsChanged);
    QSignalSpy updated(&batch, &Batch::itemsUpdated);
    QSignalSpy appended(&batch, &Batch::itemsAppended);
    QSignalSpy replaced(&batch, &Batch::itemsReplaced);

    batch.setTitle(1, "Quittance de loyer");
    EXPECT_EQ(batch.items()[1].title, "Quittance de loyer");
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated.front().at(0).value<qsizetype>(), 1);
    EXPECT_EQ(updated.front().at(1).value<qsizetype>(), 1);
    // An equal write and a position past the end change nothing.
    batch.setTitle(1, "Quittance de loyer");
    batch.setSelected(7, false);
    EXPECT_EQ(updated.count(), 1);

    const auto added = itemIn(State::proposed());
    batch.appendItem(added);
    ASSERT_EQ(appended.count(), 1);
    EXPECT_EQ(appended.front().at(0).value<qsizetype>(), 3);
    EXPECT_EQ(appended.front().at(1).value<qsizetype>(), 3);
    EXPECT_EQ(batch.indexOf(added.id()), 3U);
    // One for the title and one for the append. The equal title and row 7 in a list of three added
    // nothing.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(replaced.count(), 0);

    const Uuid gone = batch.items()[0].id();
    batch.setItems({ added });
    EXPECT_EQ(replaced.count(), 1);
    // The lookup by id follows the new list: the same item goes from row 3 to row 0, and the
    // dropped item's id finds nothing.
    EXPECT_EQ(batch.indexOf(added.id()), 0U);
    EXPECT_EQ(batch.item(gone), nullptr);
}

// The answer comes from the two counters: 1 of 3 is analysing, 3 of 3 is not. Queuing more files
// gives 3 of 5 and starts it again, so a finished batch is not final.
TEST(Batch, AnalysesWhileFewerJobsFinishedThanQueued)
{
    Batch batch("Bureau", "/home/léa/Bureau", true);
    batch.setTotal(3);
    batch.setAnalysed(1);
    EXPECT_TRUE(batch.isAnalysing());
    batch.setAnalysed(3);
    EXPECT_FALSE(batch.isAnalysing());
    batch.setTotal(5); // more files queued
    EXPECT_TRUE(batch.isAnalysing());
}

// The threshold itself is included: 0.6 against 0.6 is ticked, 0.59 is not. A threshold of 0 ticks
// even a confidence of 0, and 1.01 leaves a confidence of 1 clear.
TEST(BatchItem, StartsWithTheProposalsTitleSelectedFromTheThreshold)
{
    struct Case {
        const char* label;
        double confidence;
        double threshold;
        bool selected;
    };
    const Case cases[] = {
        { "equal to the threshold", 0.6, 0.6, true },
        { "just below", 0.59, 0.6, false },
        { "above", 0.9, 0.6, true },
        { "threshold zero", 0, 0, true },
        { "threshold above every confidence", 1, 1.01, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto made = proposal("Facture EDF", c.confidence);
        const auto item = Item::make(made, c.threshold);
        EXPECT_EQ(item.selected, c.selected);
        EXPECT_EQ(item.title, "Facture EDF");
        EXPECT_EQ(item.state, State::proposed());
        EXPECT_EQ(item.proposal, made);
        EXPECT_EQ(item.id(), made.id);
    }
}

// The id comes from the proposal alone, while equality also covers its content and the folder. An
// edited pending proposal can thus be recognised as the same one and still be seen as changed.
TEST(PendingProposal, IsIdentifiedByItsProposalAndEqualWhenProposalAndFolderAre)
{
    const PendingProposal base { proposal("Facture EDF", 0.8), Uuid::random() };
    auto otherFolder = base;
    otherFolder.folderID = Uuid::random();
    auto otherTitle = base;
    otherTitle.proposal.title = "Facture GDF";
    auto otherConfidence = base;
    otherConfidence.proposal.confidence = 0.81;
    const PendingProposal otherProposal { proposal("Facture EDF", 0.8), base.folderID };

    struct Case {
        const char* label;
        const PendingProposal& other;
        bool equal;
        bool sameIdentity;
    };
    const Case cases[] = {
        { "a copy", base, true, true },
        { "another folder", otherFolder, false, true },
        { "another title", otherTitle, false, true },
        { "another confidence", otherConfidence, false, true },
        { "another proposal with the same content", otherProposal, false, false },
    };
    EXPECT_EQ(base.id(), base.proposal.id);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(base == c.other, c.equal);
        EXPECT_EQ(base.id() == c.other.id(), c.sameIdentity);
    }
}

} // namespace
} // namespace lumaro

// The batch's operations: the analysis of the batch folder with the window closed and open,
// reopening the window over every item, the two selection buttons, typing in a title, and
// applying the batch.
#include "responsiveness/Scenario.h"

#include "model/AppModel.h"
#include "model/Batch.h"
#include "responsiveness/Ground.h"
#include "responsiveness/Report.h"
#include "responsiveness/Session.h"
#include "responsiveness/WindowProbe.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace lumaro::bench {

namespace fs = std::filesystem;

namespace {

    // Items applying would rename now.
    std::int64_t selectedItems(const Batch* batch) { return batch ? batch->selectedCount() : -1; }

    // State and folder must agree: nothing is left at the old path, and the name held in the state
    // exists beside it. The state is tested first, so its text is taken as a file name only for a
    // renamed item.
    bool isRenamedOnDisk(const BatchItem& item)
    {
        return item.state.stateCase() == BatchItem::State::Case::renamed && !fs::exists(item.proposal.url)
            && fs::exists(item.proposal.url.parent_path() / item.state.text());
    }

} // namespace

void Scenario::analyse(bool windowOpen)
{
    showBatchWindow(windowOpen);
    const Uuid folder = batchFolderID();
    const auto count = static_cast<std::size_t>(count_);
    measure({ windowOpen ? Report::analysisOpen : Report::analysisClosed,
        [this, folder] { session_->model().analyseExisting(folder); },
        [this, count] {
            // Asked anew on each call, as the batch may not exist yet or may still be filling. The
            // row count is compared only when there is a window, so the closed case can finish
            // too.
            const Batch* made = batch();
            return made && !made->isAnalysing() && made->items().size() == count && made->noTitle() == 0
                && (!batchWindow() || WindowProbe::batchRowsShown(*batchWindow()) == count_);
        },
        [this] {
            const Batch* made = batch();
            return std::to_string(made ? made->items().size() : 0) + " files analysed into items, "
                + (batchWindow() ? std::to_string(WindowProbe::batchRowsShown(*batchWindow())) + " rows shown"
                                 : std::string("no window"));
        },
        [this] { session_->close("batch"); } });
    // After the run with the window open the batch is left in place, because uncheckAll(),
    // checkAbove() and applyBatch() read batch().
    if (!windowOpen)
        session_->model().closeBatch();
}

void Scenario::reopenBatchWindow()
{
    // With the window still open the row count could already equal count_, and the condition would
    // hold with nothing reopened.
    showBatchWindow(false);
    measure({ Report::reopening, [this] { session_->open("batch"); },
        [this] { return batchWindow() && WindowProbe::batchRowsShown(*batchWindow()) == count_; },
        [this] {
            return std::to_string(batchWindow() ? WindowProbe::batchRowsShown(*batchWindow()) : 0)
                + " rows shown";
        } });
}

void Scenario::uncheckAll()
{
    // Zero selected items afterwards proves something only if some were selected before. Without a
    // batch selectedItems() gives -1, which before > 0 rejects too.
    const std::int64_t before = selectedItems(batch());
    measure(
        { "\"Tout décocher\"", [this] { WindowProbe::button(*batchWindow(), "uncheckAllButton").click(); },
            [this, before] {
                return before > 0 && selectedItems(batch()) == 0
                    && !WindowProbe::button(*batchWindow(), "applyButton").isEnabled();
            },
            [this, before] {
                return std::to_string(before) + " selected items, " + std::to_string(selectedItems(batch()))
                    + " left";
            } });
}

void Scenario::checkAbove()
{
    const double threshold = session_->model().autoThreshold();
    // Counted from the items themselves, to compare with what the button does. The bound is
    // inclusive and only proposed items count: at a threshold of 0.8, a confidence of 0.8 is
    // expected and 0.79 is not.
    const std::int64_t expected
        = std::count_if(batch()->items().begin(), batch()->items().end(), [threshold](const BatchItem& item) {
              return item.state.stateCase() == BatchItem::State::Case::proposed
                  && threshold <= item.proposal.confidence;
          });
    measure({ "\"Cocher ≥ …\"", [this] { WindowProbe::button(*batchWindow(), "checkAboveButton").click(); },
        [this, expected] {
            return expected > 0 && selectedItems(batch()) == expected
                && WindowProbe::button(*batchWindow(), "applyButton").isEnabled();
        },
        [this, expected] {
            return std::to_string(selectedItems(batch())) + " of " + std::to_string(expected)
                + " items at or above the threshold selected";
        } });
}

void Scenario::typeInTitle()
{
    // The editor may be deleted while events run; QPointer then turns null, which the key action
    // tests before typing.
    QPointer<QLineEdit> editor = WindowProbe::editFirstTitle(*batchWindow());
    if (!editor)
        throw std::runtime_error("no title to type in");
    runFor(std::chrono::milliseconds(100));
    // editFirstTitle() leaves the cursor at the end, so the key appends: "Facture" becomes
    // "Facturee". The first title must still equal its proposal beforehand, or the comparison
    // fails.
    const auto typedInto = [this] {
        return std::count_if(batch()->items().begin(), batch()->items().end(),
            [](const BatchItem& item) { return item.title == item.proposal.title + "e"; });
    };
    measure({ "typing in a title",
        [editor] {
            if (editor)
                QTest::keyClick(editor, 'e');
        },
        [typedInto] { return typedInto() == 1; },
        [typedInto] { return std::to_string(typedInto()) + " title took the key"; } });
}

// Queries the file system for items in the renamed state, so applyBatch() waits on the batch's
// renamedCount() and keeps this for its report and last check.
std::int64_t Scenario::renamedOnDisk() const
{
    const Batch* applied = batch();
    return applied ? std::count_if(applied->items().begin(), applied->items().end(), isRenamedOnDisk) : 0;
}

void Scenario::applyBatch()
{
    const std::int64_t selected = selectedItems(batch());
    measure({ "applying the batch (\"Renommer\")",
        [this] { WindowProbe::button(*batchWindow(), "applyButton").click(); },
        [this, selected] {
            const Batch* applied = batch();
            // One failed rename keeps this from holding: with 20 selected, 19 renamed is not
            // enough, even once renaming() is false.
            return selected > 0 && applied && !applied->renaming() && applied->renamedCount() == selected;
        },
        [this, selected] {
            return std::to_string(renamedOnDisk()) + " of " + std::to_string(selected)
                + " selected files renamed on disk";
        },
        [this] { session_->close("batch"); }, [this, selected] { return renamedOnDisk() == selected; } });
}

} // namespace lumaro::bench

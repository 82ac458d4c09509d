// The batch window on a real coordinator and real files: the empty panel, the progress and
// "Arrêter", the count line, the rows and their editable titles, the two selection rules,
// renaming (Return included) file after file, undoing the batch, the summary of files left
// aside, closing. The rows are a list view: tests click and type where a person would, in the
// view's viewport, and read what each row shows through the list's model.
#include "ui/WindowFixture.h"

#include "files/FileIdentity.h"
#include "model/Batch.h"
#include "text/NumberFormats.h"
#include "ui/BatchItemModel.h"
#include "ui/BatchItemView.h"
#include "ui/BatchWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

namespace lumaro::testing {
namespace {

// Opens the batch window on a coordinator's model and checks that widgets, rows and files on disk
// follow the batch. A test seeds a batch with startBatch, fills it with items made from real
// files, calls open and then works the controls or changes the batch directly. Test and window
// share the same Batch object, so a change on either side must show on the other. Renaming and
// undoing advance through the event loop, so tests wait with waitUntilRenamed before they look at
// the final result. Tests with several cases remove the batch from the model after each one.
class BatchWindowTest : public WindowFixture {
protected:
    // item() needs the folder: an output stream does not create missing directories, and it would
    // fail without an exception.
    BatchWindowTest() { std::filesystem::create_directories(folder()); }

    [[nodiscard]] std::filesystem::path folder() const { return coordinator.root() / "Téléchargements"; }

    // A batch of this folder, view by the coordinator.
    std::shared_ptr<Batch> startBatch(std::int64_t total, std::int64_t analysed)
    {
        // The two counts choose what the window shows: 0 of 3 is an analysis under way, with the
        // progress row, and 3 of 3 is a finished one, with the count line.
        auto batch = std::make_shared<Batch>("Téléchargements", folder(), false);
        batch->setTotal(total);
        batch->setAnalysed(analysed);
        coordinator.model().seedBatch(batch);
        return batch;
    }
    // An item for a real file of the folder, selected as the threshold 0.6 says.
    BatchItem item(const std::string& name, const std::string& title, double confidence)
    {
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk when its identity is taken below.
        std::ofstream(folder() / name) << "contenu de " << name;
        Proposal made;
        made.id = Uuid::random();
        made.url = folder() / name;
        made.identity = FileIdentity::of(made.url);
        made.title = title;
        // The name without its extension: "Facture EDF" gives "2024-03-12 Facture EDF", and the
        // preview and the rename end it with the file's own ".pdf".
        made.baseName = "2024-03-12 " + title;
        made.confidence = confidence;
        // With the threshold at 0.6, an item of confidence 0.7 starts selected and one of 0.2 does
        // not.
        return BatchItem::make(made, 0.6);
    }
    ui::BatchWindow& open()
    {
        // A second call destroys the previous window, so a reference returned earlier must not be
        // used after it.
        window = std::make_unique<ui::BatchWindow>(coordinator.model());
        window->show();
        return *window;
    }
    // Needs open() first, as there is no window to search before.
    [[nodiscard]] QPushButton* button(const char* name) { return child<QPushButton>(*window, name); }
    [[nodiscard]] QString labelText(const char* name) { return child<QLabel>(*window, name)->text(); }

    [[nodiscard]] ui::BatchItemView& list() { return window->itemsView(); }
    // The row of the item, invalid when the list does not show it.
    [[nodiscard]] QModelIndex rowOf(const BatchItem& shown)
    {
        // The lookup goes by id, so the copy a test kept still finds its row after the batch's own
        // item has changed.
        return window->items().index(window->items().rowOf(shown.id()));
    }
    [[nodiscard]] QString shownText(const BatchItem& shown, int role)
    {
        // An invalid index gives an empty string, just like a row with an empty text. A test that
        // expects an empty text should know from another check that the row exists.
        return rowOf(shown).data(role).toString();
    }
    [[nodiscard]] bool checkable(const BatchItem& shown)
    {
        // False for an item the list does not show, since an invalid index has no flags.
        return rowOf(shown).flags().testFlag(Qt::ItemIsUserCheckable);
    }
    void clickCheckbox(const BatchItem& shown)
    {
        // The row has no check box widget to look up, so the click goes to the viewport, at the
        // centre of the rectangle the view gives for it.
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().checkboxRect(rowOf(shown)).center());
    }
    // Clicks the item's title and gives the field it opened in.
    QLineEdit* openTitle(const BatchItem& shown)
    {
        // The field exists only while a title is being edited, so the search gives null when the
        // click opened nothing.
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().titleRect(rowOf(shown)).center());
        return list().findChild<QLineEdit*>(QStringLiteral("itemTitle"));
    }
    // Runs the event loop until applying or undoing the batch has gone through every file.
    [[nodiscard]] static bool waitUntilRenamed(const Batch& batch)
    {
        // Renaming moves on only when events are processed, so a plain loop on renaming() would
        // never end. Gives false after 60 seconds, which the caller must check.
        return QTest::qWaitFor([&] { return !batch.renaming(); }, 60000);
    }

    // Destroyed before the coordinator whose model it uses, because the members of a derived class
    // go before those of its base.
    std::unique_ptr<ui::BatchWindow> window;
};

TEST_F(BatchWindowTest, WithoutABatchOnlyTheEmptyPanelShows)
{
    ui::BatchWindow& view = open();
    EXPECT_TRUE(shown(child(view, "batchEmptyState")));
    EXPECT_FALSE(shown(child(view, "batchLayout")));
    EXPECT_EQ(view.size(), QSize(640, 300));
    EXPECT_EQ(labelText("emptyTitle"), QStringLiteral("Aucune analyse en cours"));

    // Seeded while the window is open, which must switch without being opened again. A batch of
    // zero files still counts as a batch: its presence decides, not its totals.
    startBatch(0, 0);
    EXPECT_TRUE(shown(child(view, "batchLayout")));
    // Equal limits fix the width at 680, while the height has only a lower bound and can grow.
    EXPECT_EQ(view.minimumWidth(), 680);
    EXPECT_EQ(view.maximumWidth(), 680);
    EXPECT_GE(view.minimumHeight(), 420);
}

TEST_F(BatchWindowTest, ProgressAndStopUntilEveryQueuedFileIsCounted)
{
    auto batch = startBatch(3, 0);
    ui::BatchWindow& view = open();
    EXPECT_EQ(labelText("batchTitle"), QStringLiteral("Fichiers existants de « Téléchargements »"));
    EXPECT_TRUE(shown(child(view, "progressRow")));
    EXPECT_FALSE(shown(child(view, "countLine")));
    EXPECT_EQ(labelText("progressText"), QStringLiteral("0 / 3"));
    EXPECT_EQ(labelText("listPlaceholder"), QStringLiteral("Analyse en cours…"));

    // Stopping marks the batch as cancelled but does not finish it. The progress row gives way to
    // the count line when the analysed count reaches the total, here 3 of 3.
    QTest::mouseClick(button("stopButton"), Qt::LeftButton);
    EXPECT_TRUE(batch->cancelled());
    EXPECT_FALSE(button("stopButton")->isEnabled());

    batch->setAnalysed(3);
    EXPECT_FALSE(shown(child(view, "progressRow")));
    EXPECT_TRUE(shown(child(view, "countLine")));
    EXPECT_EQ(labelText("countLine"), QStringLiteral("0 proposition pour 3 fichiers analysés"));
    // The same empty list now has another text, because no more files are expected.
    EXPECT_EQ(labelText("listPlaceholder"),
        QStringLiteral("Aucun fichier à renommer : les noms sont déjà parlants ou ont déjà été traités."));
}

// French uses the singular for 0 and 1 and the plural from 2 on, and each noun follows its own
// number: 1 item for 4 files gives "1 proposition" but "4 fichiers analysés".
TEST_F(BatchWindowTest, CountLineAgreesWithBothCounts)
{
    struct Case {
        int items;
        int total;
        const char* expected;
    };
    const Case cases[] = {
        { 0, 0, "0 proposition pour 0 fichier analysé" },
        { 1, 1, "1 proposition pour 1 fichier analysé" },
        { 1, 4, "1 proposition pour 4 fichiers analysés" },
        { 2, 5, "2 propositions pour 5 fichiers analysés" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Equal counts mean a finished analysis; with fewer analysed, the progress row would stand
        // in place of the count line.
        auto batch = startBatch(c.total, c.total);
        for (int index = 0; index < c.items; ++index)
            batch->appendItem(
                item("f" + std::to_string(index) + ".pdf", "Titre " + std::to_string(index), 0.7));
        open();
        EXPECT_EQ(labelText("countLine").toStdString(), c.expected);
        // The next case starts from a model without a batch, though the old window stays until
        // open() replaces it.
        coordinator.model().seedBatch(nullptr);
    }
}

TEST_F(BatchWindowTest, RowsShowTheItemAndEditingWritesTheTitleAndItsName)
{
    // One file of two is still to come, so the placeholder speaks of an analysis under way until
    // the first item arrives.
    auto batch = startBatch(2, 1);
    open();
    EXPECT_EQ(labelText("listPlaceholder"), QStringLiteral("Analyse en cours…"));
    const BatchItem first = item("Scan_0001.pdf", "Facture EDF", 0.73);
    // Added after the window opened, and expected in the list at once, without a turn of the event
    // loop.
    batch->appendItem(first);
    ASSERT_TRUE(rowOf(first).isValid());
    EXPECT_TRUE(shown(&list()));
    using Roles = ui::BatchItemModel;
    EXPECT_EQ(shownText(first, Roles::originalNameRole), QStringLiteral("Scan_0001.pdf"));
    // Built with the shared formatter, so the test does not fix how a percentage is spaced.
    EXPECT_EQ(shownText(first, Roles::confidenceRole).toStdString(), text::formatPercent(0.73));
    EXPECT_EQ(shownText(first, Qt::ToolTipRole),
        QStringLiteral("Part du titre retrouvée dans le texte du fichier"));
    EXPECT_EQ(shownText(first, Roles::titleRole), QStringLiteral("Facture EDF"));
    EXPECT_EQ(shownText(first, Roles::previewRole), QStringLiteral("2024-03-12 Facture EDF.pdf"));

    QLineEdit* title = openTitle(first);
    ASSERT_NE(title, nullptr) << "a click on the title opens it for editing";
    EXPECT_EQ(title->text(), QStringLiteral("Facture EDF"));
    // With everything selected, the first key replaces the old title instead of adding to it.
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Devis"));
    // Each key is written to the batch as it is typed; neither Return nor leaving the field is
    // needed.
    EXPECT_EQ(batch->item(first.id())->title, "Devis");
    EXPECT_TRUE(shownText(first, Roles::previewRole).contains(QStringLiteral("Devis")))
        << shownText(first, Roles::previewRole).toStdString();
    // Typing changes the batch, which in turn updates the row being edited. The same pointer shows
    // that the field survived that round trip, and position 5 is the end of "Devis".
    EXPECT_EQ(list().findChild<QLineEdit*>(QStringLiteral("itemTitle")), title)
        << "the field was opened again while typing";
    EXPECT_EQ(title->text(), QStringLiteral("Devis"));
    EXPECT_EQ(title->cursorPosition(), 5) << "the cursor moved while typing";

    title->selectAll();
    QTest::keyClick(title, Qt::Key_Backspace);
    EXPECT_TRUE(shownText(first, Roles::previewRole).isEmpty()) << "an empty title gives no name";
    // Still selected: the rename would fail it, and the count says so.
    EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (1)"));
}

TEST_F(BatchWindowTest, EachChangeRedrawsOnlyTheRowsItChanged)
{
    auto batch = startBatch(3, 3);
    std::vector<BatchItem> items;
    for (int index = 0; index < 3; ++index)
        items.push_back(item("f" + std::to_string(index) + ".pdf", "Titre " + std::to_string(index), 0.7));
    batch->setItems(items);
    open();
    // The spies are made after open(), so they do not record how the list was first filled.
    ui::BatchItemModel& shownItems = window->items();
    QSignalSpy changed(&shownItems, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&shownItems, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&shownItems, &QAbstractItemModel::modelReset);

    // One letter must give one signal. Its first two arguments are the top and bottom index of the
    // changed range, and both must be row 1.
    QTest::keyClicks(openTitle(items[1]), QStringLiteral("x"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.front().at(1).toModelIndex().row(), 1);

    // A spy keeps adding to its list, so it is emptied before the next step is counted.
    changed.clear();
    // The arguments of rowsInserted are the parent, the first row and the last row. Both rows are
    // 3, a single line added after rows 0 to 2.
    batch->appendItem(item("f3.pdf", "Titre 3", 0.7));
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.front().at(1).toInt(), 3);
    EXPECT_EQ(inserted.front().at(2).toInt(), 3);

    // A rule that changes every row is one change, not one per row.
    QTest::mouseClick(button("uncheckAllButton"), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 1);
    // Covers the whole test. A reset would make views drop their selection and close an open
    // editor, even for a small change.
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(BatchWindowTest, AnAnalysisStreamIsDrawnInAFewStepsAndEndsDrawnWhole)
{
    // Files arrive faster than a window can be drawn: the rows and counters are taken in a few
    // times a second, and the last state is drawn once the stream ends.
    constexpr int files = 200;
    auto batch = startBatch(files, 0);
    ui::BatchWindow& view = open();
    QSignalSpy inserted(&window->items(), &QAbstractItemModel::rowsInserted);
    // Control does not return to the event loop in here, so nothing delayed can run. At most one
    // insertion may be announced, whatever the number of files.
    for (int index = 0; index < files; ++index) {
        batch->appendItem(
            item("f" + std::to_string(index) + ".pdf", "Titre " + std::to_string(index), 0.7));
        // Skipped for the last file, which holds the batch at 199 of 200 and keeps the analysis
        // open until the check below has seen the delayed drawing.
        if (index + 1 < files)
            batch->setAnalysed(index + 1);
    }
    EXPECT_LE(inserted.count(), 1) << "every arriving file was announced to the views";
    EXPECT_TRUE(shown(child(view, "progressRow")));
    // The waiting rows and counters reach the window only while events are processed, so this runs
    // the loop for up to 5 seconds. Both must arrive: all 200 rows and the counter at 199.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return window->items().rowCount() == files
                && labelText("progressText") == QStringLiteral("199 / 200");
        },
        5000))
        << window->items().rowCount() << " rows, " << labelText("progressText").toStdString();

    // Reaching the total ends the stream. The checks that follow run with no events processed in
    // between, so this final state must be drawn within the call.
    batch->setAnalysed(files);
    EXPECT_FALSE(shown(child(view, "progressRow")));
    EXPECT_EQ(labelText("countLine"), QStringLiteral("200 propositions pour 200 fichiers analysés"));
    // Every item has a confidence of 0.7, above the threshold of 0.6, so all 200 are selected.
    EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (200)"));

    // The last file's row is shown as the analysis ends, with no wait.
    batch->setTotal(files + 1);
    // Two items against a total raised by one: the rows follow the items, 200 + 2 = 202, and not
    // the counter, which ends at 201.
    batch->appendItem(item("dernier.pdf", "Dernier", 0.7));
    batch->appendItem(item("ultime.pdf", "Ultime", 0.7));
    batch->setAnalysed(files + 1);
    EXPECT_EQ(window->items().rowCount(), files + 2);
}

// Each item stands for one outcome of the rule: 0.6 is ticked because the threshold is included,
// 0.59 is unticked, 0.9 is ticked, and the renamed item keeps its state in spite of its 0.95.
TEST_F(BatchWindowTest, CheckAboveThresholdAndUncheckAll)
{
    auto batch = startBatch(4, 4);
    const BatchItem atThreshold = item("a.pdf", "Alpha", 0.6);
    BatchItem below = item("b.pdf", "Bravo", 0.59);
    // Set against the threshold, as is the next item, so the button has to change a selection in
    // both directions.
    below.selected = true;
    BatchItem above = item("c.pdf", "Charlie", 0.9);
    above.selected = false;
    BatchItem renamed = item("d.pdf", "Delta", 0.95);
    renamed.selected = false;
    renamed.state = BatchItem::State::renamed("Delta.pdf");
    batch->setItems({ atThreshold, below, above, renamed });
    open();
    EXPECT_EQ(button("checkAboveButton")->text().toStdString(), "Cocher ≥ " + text::formatPercent(0.6));

    QTest::mouseClick(button("checkAboveButton"), Qt::LeftButton);
    // Two of the four remain ticked, which is the number the rename button then shows.
    const std::vector<bool> expected { true, false, true, false };
    for (std::size_t index = 0; index < expected.size(); ++index)
        EXPECT_EQ(batch->items()[index].selected, expected[index]) << index;
    EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (2)"));
    // Tested twice: the row does not offer the check box, and a click where it would be changes
    // nothing in the batch.
    EXPECT_FALSE(checkable(renamed));
    clickCheckbox(renamed);
    EXPECT_FALSE(batch->item(renamed.id())->selected) << "a renamed item cannot be ticked";

    QTest::mouseClick(button("uncheckAllButton"), Qt::LeftButton);
    for (const auto& each : batch->items())
        EXPECT_FALSE(each.selected);
    EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (0)"));
    // With nothing selected, there is nothing to rename.
    EXPECT_FALSE(button("applyButton")->isEnabled());

    // The checkbox writes into the batch, by a click or by Space on the row.
    clickCheckbox(below);
    EXPECT_TRUE(batch->item(below.id())->selected);
    EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (1)"));
    list().setFocus();
    // Space acts on the current row, which the click just before made the row of this item. It
    // toggles, so the item ends unticked again.
    QTest::keyClick(list().viewport(), Qt::Key_Space);
    EXPECT_FALSE(batch->item(below.id())->selected);
}

// Both buttons need at least one item that is still proposed. A renamed or failed item does not
// count, and one beside a proposed item does no harm.
TEST_F(BatchWindowTest, TheSelectionRulesWaitForAProposedItem)
{
    struct Case {
        const char* name;
        std::vector<BatchItem::State> states;
        bool enabled;
    };
    const Case cases[] = {
        { "no item yet", {}, false },
        { "every item renamed or failed",
            { BatchItem::State::renamed("a.pdf"), BatchItem::State::failed("Titre vide.") }, false },
        { "one item proposed", { BatchItem::State::renamed("a.pdf"), BatchItem::State::proposed() }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto batch = startBatch(2, 2);
        std::vector<BatchItem> items;
        for (const auto& state : c.states) {
            items.push_back(item("f" + std::to_string(items.size()) + ".pdf", "Titre", 0.7));
            // Set afterwards, because item() gives each new item the proposed state.
            items.back().state = state;
        }
        batch->setItems(items);
        open();
        EXPECT_EQ(button("checkAboveButton")->isEnabled(), c.enabled);
        EXPECT_EQ(button("uncheckAllButton")->isEnabled(), c.enabled);
        coordinator.model().seedBatch(nullptr);
    }
}

// Return must act as the rename button whether it is pressed on the window or while a title is
// being edited. Both cases go through the same steps and start from the same three files, which
// undoing has put back under their first names.
TEST_F(BatchWindowTest, ReturnRenamesTheSelectionAndTheBatchCanBeUndone)
{
    struct Case {
        const char* name;
        bool fromTitleField;
    };
    for (const Case c :
        { Case { "Return on the window", false }, Case { "Return in a title field", true } }) {
        SCOPED_TRACE(c.name);
        auto batch = startBatch(3, 3);
        // Confidences of 0.8 and 0.7 select the first two items and 0.2 leaves the third out,
        // hence "Renommer (2)" and a third file that keeps its name.
        const BatchItem chosen = item("Scan_0001.pdf", "Facture EDF", 0.8);
        const BatchItem other = item("Scan_0002.pdf", "Devis peinture", 0.7);
        BatchItem left = item("Scan_0003.pdf", "Relevé", 0.2);
        batch->setItems({ chosen, other, left });
        ui::BatchWindow& view = open();
        view.activateWindow();
        QApplication::setActiveWindow(&view);
        // Keyboard focus takes effect only in the active window, so the key is sent once the
        // window has become active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        EXPECT_FALSE(shown(child(view, "undoBatchButton")));
        EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (2)"));

        // The conditional operator needs one type for both results, hence the casts. A title that
        // did not open gives null, which the next check catches.
        QWidget* target
            = c.fromTitleField ? static_cast<QWidget*>(openTitle(chosen)) : static_cast<QWidget*>(&view);
        ASSERT_NE(target, nullptr);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        ASSERT_TRUE(waitUntilRenamed(*batch));

        EXPECT_TRUE(std::filesystem::exists(folder() / "2024-03-12 Facture EDF.pdf"));
        EXPECT_TRUE(std::filesystem::exists(folder() / "2024-03-12 Devis peinture.pdf"));
        EXPECT_TRUE(std::filesystem::exists(folder() / "Scan_0003.pdf"));
        using Roles = ui::BatchItemModel;
        // The row stays in the list after the rename. It keeps its original name in one role and
        // shows the new one in the outcome role.
        EXPECT_EQ(
            rowOf(chosen).data(Roles::stateRole).toInt(), static_cast<int>(BatchItem::State::Case::renamed));
        EXPECT_EQ(shownText(chosen, Roles::outcomeRole), QStringLiteral("2024-03-12 Facture EDF.pdf"));
        EXPECT_FALSE(checkable(chosen));
        EXPECT_TRUE(list().contextActions(rowOf(chosen)).isEmpty())
            << "a renamed row has an empty context menu";
        EXPECT_EQ(shownText(chosen, Roles::originalNameRole), QStringLiteral("Scan_0001.pdf"));
        EXPECT_EQ(list().findChild<QLineEdit*>(QStringLiteral("itemTitle")), nullptr)
            << "the title of a renamed item is no longer open";
        EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (0)"));
        EXPECT_FALSE(button("applyButton")->isEnabled());
        EXPECT_TRUE(shown(child(view, "undoBatchButton")));

        // Undoing also goes through the files one after another, so it needs the same wait as the
        // rename.
        QTest::mouseClick(button("undoBatchButton"), Qt::LeftButton);
        ASSERT_TRUE(waitUntilRenamed(*batch));
        EXPECT_TRUE(std::filesystem::exists(folder() / "Scan_0001.pdf"));
        EXPECT_TRUE(std::filesystem::exists(folder() / "Scan_0002.pdf"));
        EXPECT_FALSE(shown(child(view, "undoBatchButton")));
        // The item is proposed again, not merely marked as undone, so its row has its menu back.
        EXPECT_EQ(batch->item(chosen.id())->state, BatchItem::State::proposed());
        EXPECT_FALSE(list().contextActions(rowOf(chosen)).isEmpty());
        coordinator.model().seedBatch(nullptr);
        // Closes this round's window, with any title field left in it, before the next round opens
        // its own.
        window.reset();
    }
}

TEST_F(BatchWindowTest, RenamingShowsEachFileAsItGoes)
{
    auto batch = startBatch(4, 4);
    std::vector<BatchItem> items;
    // Several files are needed here, because the test compares the first with the last in the
    // middle of the run.
    for (int index = 0; index < 4; ++index)
        items.push_back(
            item("Scan_000" + std::to_string(index) + ".pdf", "Titre " + std::to_string(index), 0.8));
    batch->setItems(items);
    open();
    QTest::mouseClick(button("applyButton"), Qt::LeftButton);
    // The event loop turns after the first file: the window shows it renamed and the last
    // still to come, and nothing starts a second run meanwhile.
    EXPECT_TRUE(batch->renaming());
    EXPECT_EQ(batch->items().front().state.stateCase(), BatchItem::State::Case::renamed);
    EXPECT_EQ(batch->items().back().state, BatchItem::State::proposed());
    EXPECT_FALSE(button("applyButton")->isEnabled());
    ASSERT_TRUE(waitUntilRenamed(*batch));
    EXPECT_EQ(batch->renamedCount(), 4);
    // A renamed item leaves the selection, so the count falls from 4 to 0 without anybody
    // unticking it.
    EXPECT_EQ(batch->selectedCount(), 0);
    EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (0)"));
}

TEST_F(BatchWindowTest, AFailedRenameShowsItsMessageAndAnEmptyMenu)
{
    auto batch = startBatch(1, 1);
    BatchItem gone = item("Scan_0001.pdf", "Facture EDF", 0.8);
    // Removed once item() has taken its identity, so the proposal is complete and it is the rename
    // that finds no file.
    std::filesystem::remove(gone.proposal.url);
    batch->setItems({ gone });
    open();
    QTest::mouseClick(button("applyButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntilRenamed(*batch));
    ASSERT_EQ(batch->items().front().state.stateCase(), BatchItem::State::Case::failed);
    // Compared with the text held by the state itself, so the test does not depend on the wording
    // of the message.
    EXPECT_EQ(
        shownText(gone, ui::BatchItemModel::outcomeRole).toStdString(), batch->items().front().state.text());
    // A failed row offers nothing, like a renamed one; a row still proposed has its reveal action.
    EXPECT_TRUE(list().contextActions(rowOf(gone)).isEmpty());
}

TEST_F(BatchWindowTest, AProposedRowRevealsItsFile)
{
    auto batch = startBatch(1, 1);
    const BatchItem shownItem = item("Scan_0001.pdf", "Facture EDF", 0.8);
    batch->setItems({ shownItem });
    ui::BatchWindow& view = open();
    // The window only emits a signal with the path. The test collects these paths, so it can check
    // both which file was asked for and how often.
    std::vector<std::filesystem::path> revealed;
    QObject::connect(&view, &ui::BatchWindow::revealRequested,
        [&](const std::filesystem::path& file) { revealed.push_back(file); });
    const QList<QAction*> actions = list().contextActions(rowOf(shownItem));
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.front()->objectName(), QStringLiteral("revealAction"));
    EXPECT_EQ(actions.front()->text(), QStringLiteral("Afficher dans le gestionnaire de fichiers"));
    actions.front()->trigger();
    // The whole list is compared, so a second signal for one trigger would fail as well.
    EXPECT_EQ(revealed, std::vector<std::filesystem::path> { folder() / "Scan_0001.pdf" });
}

TEST_F(BatchWindowTest, SummaryListsOnlyTheGroupsThatHoldFiles)
{
    struct Case {
        const char* name;
        int wellNamed, noTitleBefore, noTitle, alreadyDone, subfolders;
        std::vector<std::pair<const char*, const char*>> lines;
    };
    // A group without files has no line, and with no group at all the whole summary is hidden. The
    // noun follows its count, "2 fichiers" but "1 fichier", while the subfolder line puts its
    // number at the end and has nothing to agree.
    const Case cases[] = {
        { "nothing left aside", 0, 0, 0, 0, 0, {} },
        { "one subfolder", 0, 0, 0, 0, 1,
            { { "subfoldersLine",
                "Sous-dossiers non parcourus, à ajouter comme dossiers surveillés : 1" } } },
        { "every group", 2, 1, 1, 3, 2,
            { { "wellNamedLine", "Nom déjà parlant : 2 fichiers" },
                { "noTitleBeforeLine", "Sans résultat lors d'un passage précédent : 1 fichier" },
                { "noTitleLine", "Sans titre exploitable, texte illisible ou trop pauvre : 1 fichier" },
                { "alreadyDoneLine", "Déjà traité par Lumaro (renommage, annulation ou refus) : 3 fichiers" },
                { "subfoldersLine",
                    "Sous-dossiers non parcourus, à ajouter comme dossiers surveillés : 2" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto batch = startBatch(0, 0);
        // Two of the groups are lists of paths and the other three plain numbers. The same path
        // repeated is enough, since the lines show only how many there are.
        std::vector<std::filesystem::path> wellNamed(
            static_cast<std::size_t>(c.wellNamed), folder() / "Facture.pdf");
        batch->setWellNamed(wellNamed);
        batch->setNoTitleBefore(std::vector<std::filesystem::path>(
            static_cast<std::size_t>(c.noTitleBefore), folder() / "x.pdf"));
        batch->setNoTitle(c.noTitle);
        batch->setAlreadyDone(c.alreadyDone);
        batch->setSubfolders(c.subfolders);
        ui::BatchWindow& view = open();
        QWidget* summary = child(view, "skippedSummary");
        EXPECT_EQ(shown(summary), !c.lines.empty());
        // The loop goes over every line, not just the expected ones, so a line that shows without
        // files is caught. No case fills notLocalLine, which must therefore stay hidden
        // throughout.
        for (const char* name : { "wellNamedLine", "noTitleBeforeLine", "noTitleLine", "alreadyDoneLine",
                 "notLocalLine", "subfoldersLine" }) {
            // One side is turned into a std::string, because comparing two const char* would
            // compare addresses.
            const auto expected = std::find_if(c.lines.begin(), c.lines.end(),
                [&](const auto& line) { return std::string(line.first) == name; });
            QWidget* line = child(*summary, name);
            EXPECT_EQ(shown(line), expected != c.lines.end()) << name;
            if (expected != c.lines.end()) {
                // Looked up inside its own line, since each line has a label of this same name.
                EXPECT_EQ(child<QLabel>(*line, "summaryText")->text().toStdString(), expected->second)
                    << name;
            }
        }
        coordinator.model().seedBatch(nullptr);
    }
}

TEST_F(BatchWindowTest, AnalyseAlsoQueuesTheWellNamedFilesIntoTheBatch)
{
    auto batch = startBatch(0, 0);
    batch->setWellNamed({ folder() / "Facture EDF.pdf", folder() / "Devis.pdf" });
    ui::BatchWindow& view = open();
    // Moves the two files from the list left aside into the queue: the total goes from 0 to 2, the
    // list empties and its line disappears. None of the two is analysed yet, so the progress row
    // comes back.
    QTest::mouseClick(child<QPushButton>(view, "analyseAlsoButton"), Qt::LeftButton);
    EXPECT_EQ(batch->total(), 2);
    EXPECT_TRUE(batch->wellNamed().empty());
    EXPECT_FALSE(shown(child(view, "wellNamedLine")));
    EXPECT_TRUE(shown(child(view, "progressRow")));
}

TEST_F(BatchWindowTest, FermerClosesTheBatchAndTheCloseBoxKeepsIt)
{
    auto batch = startBatch(5, 2);
    ui::BatchWindow& first = open();
    first.close();
    // Compares pointers: the model must still hold the very same batch, not an equal one.
    EXPECT_EQ(coordinator.model().batch(), batch) << "the close box leaves the batch running";

    // Replaces the first window by a new one, which has to take its progress from the batch, as
    // nothing is carried over from the closed window.
    ui::BatchWindow& again = open();
    EXPECT_EQ(labelText("progressText"), QStringLiteral("2 / 5"));
    // This button does both things at once: it takes the batch out of the model, although 3 of its
    // 5 files are still to come, and it hides the window.
    QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    EXPECT_EQ(coordinator.model().batch(), nullptr);
    EXPECT_FALSE(again.isVisible());

    // A window opened after that starts on the empty panel.
    ui::BatchWindow& reopened = open();
    EXPECT_TRUE(shown(child(reopened, "batchEmptyState")));
}

} // namespace
} // namespace lumaro::testing

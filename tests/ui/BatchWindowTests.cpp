// The batch window on a real coordinator and real files: the empty panel, the progress and
// "Arrêter", the count line, the rows and their editable titles, the two selection rules,
// renaming (Return included), undoing the batch, the summary of files left aside, closing.
#include "ui/WindowFixture.h"

#include "files/FileIdentity.h"
#include "model/Batch.h"
#include "text/NumberFormats.h"
#include "ui/BatchItemRow.h"
#include "ui/BatchWindow.h"
#include "ui/ElidedLabel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

namespace lumaro::testing {
namespace {

class BatchWindowTest : public WindowFixture {
protected:
    BatchWindowTest() { std::filesystem::create_directories(folder()); }

    [[nodiscard]] std::filesystem::path folder() const { return coordinator.root() / "Téléchargements"; }

    // A batch of this folder, view by the coordinator.
    std::shared_ptr<Batch> startBatch(std::int64_t total, std::int64_t analysed)
    {
        auto batch = std::make_shared<Batch>("Téléchargements", folder(), false);
        batch->setTotal(total);
        batch->setAnalysed(analysed);
        coordinator.model().seedBatch(batch);
        return batch;
    }
    // An item for a real file of the folder, selected as the threshold 0.6 says.
    BatchItem item(const std::string& name, const std::string& title, double confidence)
    {
        std::ofstream(folder() / name) << "contenu de " << name;
        Proposal made;
        made.id = Uuid::random();
        made.url = folder() / name;
        made.identity = FileIdentity::of(made.url);
        made.title = title;
        made.baseName = "2024-03-12 " + title;
        made.confidence = confidence;
        return BatchItem::make(made, 0.6);
    }
    ui::BatchWindow& open()
    {
        window = std::make_unique<ui::BatchWindow>(coordinator.model());
        window->show();
        return *window;
    }
    [[nodiscard]] QPushButton* button(const char* name) { return child<QPushButton>(*window, name); }
    [[nodiscard]] QString labelText(const char* name) { return child<QLabel>(*window, name)->text(); }

    std::unique_ptr<ui::BatchWindow> window;
};

TEST_F(BatchWindowTest, WithoutABatchOnlyTheEmptyPanelShows)
{
    ui::BatchWindow& view = open();
    EXPECT_TRUE(shown(child(view, "batchEmptyState")));
    EXPECT_FALSE(shown(child(view, "batchLayout")));
    EXPECT_EQ(view.size(), QSize(640, 300));
    EXPECT_EQ(labelText("emptyTitle"), QStringLiteral("Aucune analyse en cours"));

    startBatch(0, 0);
    EXPECT_TRUE(shown(child(view, "batchLayout")));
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

    QTest::mouseClick(button("stopButton"), Qt::LeftButton);
    EXPECT_TRUE(batch->cancelled());
    EXPECT_FALSE(button("stopButton")->isEnabled());

    batch->setAnalysed(3);
    EXPECT_FALSE(shown(child(view, "progressRow")));
    EXPECT_TRUE(shown(child(view, "countLine")));
    EXPECT_EQ(labelText("countLine"), QStringLiteral("0 proposition pour 3 fichiers analysés"));
    EXPECT_EQ(labelText("listPlaceholder"),
        QStringLiteral("Aucun fichier à renommer : les noms sont déjà parlants ou ont déjà été traités."));
}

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
        auto batch = startBatch(c.total, c.total);
        for (int index = 0; index < c.items; ++index)
            batch->appendItem(
                item("f" + std::to_string(index) + ".pdf", "Titre " + std::to_string(index), 0.7));
        open();
        EXPECT_EQ(labelText("countLine").toStdString(), c.expected);
        coordinator.model().seedBatch(nullptr);
    }
}

TEST_F(BatchWindowTest, RowsShowTheItemAndEditingWritesTheTitleAndItsName)
{
    auto batch = startBatch(2, 1);
    ui::BatchWindow& view = open();
    EXPECT_EQ(labelText("listPlaceholder"), QStringLiteral("Analyse en cours…"));
    const BatchItem first = item("Scan_0001.pdf", "Facture EDF", 0.73);
    batch->appendItem(first);
    ui::BatchItemRow* row = view.row(first.id());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(child<ui::ElidedLabel>(*row, "itemOriginalName")->text(), QStringLiteral("Scan_0001.pdf"));
    EXPECT_EQ(child<QLabel>(*row, "itemConfidence")->text().toStdString(), text::formatPercent(0.73));
    EXPECT_EQ(child<QLabel>(*row, "itemConfidence")->toolTip(),
        QStringLiteral("Part du titre retrouvée dans le texte du fichier"));
    auto* title = child<QLineEdit>(*row, "itemTitle");
    auto* preview = child<ui::ElidedLabel>(*row, "itemPreview");
    EXPECT_EQ(title->text(), QStringLiteral("Facture EDF"));
    EXPECT_EQ(preview->text(), QStringLiteral("2024-03-12 Facture EDF.pdf"));

    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Devis"));
    EXPECT_EQ(batch->item(first.id())->title, "Devis");
    EXPECT_TRUE(preview->text().contains(QStringLiteral("Devis"))) << preview->text().toStdString();
    EXPECT_EQ(view.row(first.id()), row) << "the row was built again while typing";

    title->selectAll();
    QTest::keyClick(title, Qt::Key_Backspace);
    EXPECT_EQ(preview->text(), QStringLiteral("Titre vide."));
    EXPECT_TRUE(preview->property("empty").toBool());
    // Still selected: the rename would fail it, and the count says so.
    EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (1)"));
}

TEST_F(BatchWindowTest, CheckAboveThresholdAndUncheckAll)
{
    auto batch = startBatch(4, 4);
    const BatchItem atThreshold = item("a.pdf", "Alpha", 0.6);
    BatchItem below = item("b.pdf", "Bravo", 0.59);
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
    const std::vector<bool> expected { true, false, true, false };
    for (std::size_t index = 0; index < expected.size(); ++index)
        EXPECT_EQ(batch->items()[index].selected, expected[index]) << index;
    EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (2)"));
    EXPECT_FALSE(child<QCheckBox>(*window->row(renamed.id()), "itemSelected")->isEnabled());

    QTest::mouseClick(button("uncheckAllButton"), Qt::LeftButton);
    for (const auto& each : batch->items())
        EXPECT_FALSE(each.selected);
    EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (0)"));
    EXPECT_FALSE(button("applyButton")->isEnabled());

    // The checkbox writes into the batch.
    QTest::mouseClick(child<QCheckBox>(*window->row(below.id()), "itemSelected"), Qt::LeftButton);
    EXPECT_TRUE(batch->item(below.id())->selected);
    EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (1)"));
}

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
        const BatchItem chosen = item("Scan_0001.pdf", "Facture EDF", 0.8);
        const BatchItem other = item("Scan_0002.pdf", "Devis peinture", 0.7);
        BatchItem left = item("Scan_0003.pdf", "Relevé", 0.2);
        batch->setItems({ chosen, other, left });
        ui::BatchWindow& view = open();
        view.activateWindow();
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        EXPECT_FALSE(shown(child(view, "undoBatchButton")));
        EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (2)"));

        QWidget* target
            = c.fromTitleField ? child(*view.row(chosen.id()), "itemTitle") : static_cast<QWidget*>(&view);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);

        EXPECT_TRUE(std::filesystem::exists(folder() / "2024-03-12 Facture EDF.pdf"));
        EXPECT_TRUE(std::filesystem::exists(folder() / "2024-03-12 Devis peinture.pdf"));
        EXPECT_TRUE(std::filesystem::exists(folder() / "Scan_0003.pdf"));
        ui::BatchItemRow* row = view.row(chosen.id());
        EXPECT_EQ(child<QLabel>(*row, "itemOutcome")->text(), QStringLiteral("2024-03-12 Facture EDF.pdf"));
        EXPECT_FALSE(child<QCheckBox>(*row, "itemSelected")->isEnabled());
        EXPECT_TRUE(row->actions().isEmpty()) << "a renamed row has an empty context menu";
        EXPECT_EQ(child<ui::ElidedLabel>(*row, "itemOriginalName")->text(), QStringLiteral("Scan_0001.pdf"));
        EXPECT_EQ(button("applyButton")->text(), QStringLiteral("Renommer (0)"));
        EXPECT_FALSE(button("applyButton")->isEnabled());
        EXPECT_TRUE(shown(child(view, "undoBatchButton")));

        QTest::mouseClick(button("undoBatchButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return batch->renamedCount() == 0; }, 10000));
        EXPECT_TRUE(std::filesystem::exists(folder() / "Scan_0001.pdf"));
        EXPECT_TRUE(std::filesystem::exists(folder() / "Scan_0002.pdf"));
        EXPECT_FALSE(shown(child(view, "undoBatchButton")));
        EXPECT_EQ(batch->item(chosen.id())->state, BatchItem::State::proposed());
        EXPECT_FALSE(view.row(chosen.id())->actions().isEmpty());
        coordinator.model().seedBatch(nullptr);
        window.reset();
    }
}

TEST_F(BatchWindowTest, AFailedRenameShowsItsMessageAndAnEmptyMenu)
{
    auto batch = startBatch(1, 1);
    BatchItem gone = item("Scan_0001.pdf", "Facture EDF", 0.8);
    std::filesystem::remove(gone.proposal.url);
    batch->setItems({ gone });
    ui::BatchWindow& view = open();
    QTest::mouseClick(button("applyButton"), Qt::LeftButton);
    ASSERT_EQ(batch->items().front().state.stateCase(), BatchItem::State::Case::failed);
    ui::BatchItemRow* row = view.row(gone.id());
    EXPECT_EQ(child<QLabel>(*row, "itemOutcome")->text().toStdString(), batch->items().front().state.text());
    EXPECT_TRUE(row->actions().isEmpty());
}

TEST_F(BatchWindowTest, AProposedRowRevealsItsFile)
{
    auto batch = startBatch(1, 1);
    const BatchItem shownItem = item("Scan_0001.pdf", "Facture EDF", 0.8);
    batch->setItems({ shownItem });
    ui::BatchWindow& view = open();
    std::vector<std::filesystem::path> revealed;
    QObject::connect(&view, &ui::BatchWindow::revealRequested,
        [&](const std::filesystem::path& file) { revealed.push_back(file); });
    auto* action = child<QAction>(*view.row(shownItem.id()), "revealAction");
    ASSERT_TRUE(view.row(shownItem.id())->actions().contains(action));
    EXPECT_EQ(action->text(), QStringLiteral("Afficher dans le gestionnaire de fichiers"));
    action->trigger();
    EXPECT_EQ(revealed, std::vector<std::filesystem::path> { folder() / "Scan_0001.pdf" });
}

TEST_F(BatchWindowTest, SummaryListsOnlyTheGroupsThatHoldFiles)
{
    struct Case {
        const char* name;
        int wellNamed, noTitleBefore, noTitle, alreadyDone, subfolders;
        std::vector<std::pair<const char*, const char*>> lines;
    };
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
        for (const char* name : { "wellNamedLine", "noTitleBeforeLine", "noTitleLine", "alreadyDoneLine",
                 "notLocalLine", "subfoldersLine" }) {
            const auto expected = std::find_if(c.lines.begin(), c.lines.end(),
                [&](const auto& line) { return std::string(line.first) == name; });
            QWidget* line = child(*summary, name);
            EXPECT_EQ(shown(line), expected != c.lines.end()) << name;
            if (expected != c.lines.end()) {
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
    EXPECT_EQ(coordinator.model().batch(), batch) << "the close box leaves the batch running";

    ui::BatchWindow& again = open();
    EXPECT_EQ(labelText("progressText"), QStringLiteral("2 / 5"));
    QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    EXPECT_EQ(coordinator.model().batch(), nullptr);
    EXPECT_FALSE(again.isVisible());

    ui::BatchWindow& reopened = open();
    EXPECT_TRUE(shown(child(reopened, "batchEmptyState")));
}

} // namespace
} // namespace lumaro::testing

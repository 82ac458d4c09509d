// The history window over the live query of a real store: the search, the cells, the empty
// overlay, multiple selection and the context menu's undo and reveal on real renames.
#include "ui/WindowFixture.h"

#include "appsupport/JournalParts.h"
#include "files/FileIdentity.h"
#include "text/NumberFormats.h"
#include "ui/HistoryTableModel.h"
#include "ui/HistoryWindow.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <functional>

namespace lumaro::testing {
namespace {

using Column = ui::HistoryTableModel::Column;

// Typed key by key; letters beyond ASCII come as the text of a key the keyboard has no code for.
void typeText(QWidget* widget, const QString& text)
{
    // One key event per letter, not one setText, so the search field changes once per character.
    // Tests that expect the rows to go in stages, first at "R" and then at "Rel", rest on this.
    for (const QChar letter : text) {
        if (letter.unicode() < 0x80)
            QTest::keyClick(widget, letter.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    }
}

// The coordinator comes from the base class and outlives everything declared here, so the records
// and the window may refer to its context and model until they are destroyed.
class HistoryWindowTest : public WindowFixture {
protected:
    // The folder must exist before renamed() is called: std::ofstream creates a file but not the
    // directories above it, and a failed open there would go unnoticed until the rename.
    HistoryWindowTest() { std::filesystem::create_directories(folder()); }

    // Below the coordinator's own root, with accents in its name, so the renames of these tests
    // also go through a path that is not plain ASCII.
    [[nodiscard]] std::filesystem::path folder() const { return coordinator.root() / "Téléchargements"; }

    // A real rename by the coordinator of a new file of that name, recorded done.
    std::shared_ptr<RenameRecord> renamed(const std::string& original, const std::string& baseName)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement. The identity taken below therefore reads a complete file that exists; taken
        // earlier it would have nothing to read.
        std::ofstream(folder() / original) << "contenu de " << original;
        Proposal made;
        made.id = Uuid::random();
        made.url = folder() / original;
        made.identity = FileIdentity::of(made.url);
        made.title = baseName;
        made.baseName = baseName;
        made.confidence = 0.8;
        // The base name goes in without an extension and the journal keeps the file's own:
        // "scan.pdf" with "Facture EDF" becomes "Facture EDF.pdf", which is the name the tests
        // look for on the disk and in the table.
        const auto outcome = testing::JournalParts(coordinator.context()).journal().commitRename(made, baseName, false);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns one. A failed commit is reported here and the test goes on.
        EXPECT_EQ(outcome.kind, RenameJournal::CommitOutcome::Kind::committed);
        return outcome.record;
    }
    // Builds the records first, because the window takes a reference to them. The tests that need
    // a window call this once, before table(), cell(), search() and the other helpers, which all
    // reach through it.
    ui::HistoryWindow& open()
    {
        records = std::make_unique<LiveRecords>(coordinator.context());
        window = std::make_unique<ui::HistoryWindow>(coordinator.model(), *records);
        window->show();
        return *window;
    }
    // Looked up by its object name at each call, so no pointer to the table is kept. It needs the
    // window that open() makes.
    [[nodiscard]] QTableView& table() { return *child<QTableView>(*window, "historyTable"); }
    // Reads through the view's own model, so the row is the one on display after the search and
    // not a position in the store. The value is turned into text, so it suits roles that hold
    // text.
    [[nodiscard]] QString cell(int row, int column, int role = Qt::DisplayRole)
    {
        return table().model()->index(row, column).data(role).toString();
    }
    // Top to bottom, as the model orders them: newest first. A comparison with this list checks
    // the order of the rows as well as their names.
    [[nodiscard]] std::vector<std::string> shownNames()
    {
        std::vector<std::string> names;
        for (int row = 0; row < table().model()->rowCount(); ++row)
            names.push_back(cell(row, Column::newNameColumn).toStdString());
        return names;
    }
    // The centre of the row's new-name cell in the coordinates of the table's viewport, the form
    // targetedAt() is given a click in. The row has to be laid out and in view for the point to
    // fall on it.
    [[nodiscard]] QPoint rowPoint(int row)
    {
        return table().visualRect(table().model()->index(row, Column::newNameColumn)).center();
    }
    // Replaces the selection, so an empty list leaves nothing selected. The Rows flag widens the
    // index in column 0 to the whole row; without it selectedRows(), which counts rows selected in
    // all their columns, would miss it.
    void select(const std::vector<int>& rows)
    {
        table().clearSelection();
        for (int row : rows)
            table().selectionModel()->select(
                table().model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A selection model gives its rows in no promised order, so the names are sorted. Expected
    // lists have to be in sorted order too, not in the order of the table.
    [[nodiscard]] std::vector<std::string> selectedNames()
    {
        std::vector<std::string> names;
        for (const QModelIndex& index : table().selectionModel()->selectedRows())
            names.push_back(cell(index.row(), Column::newNameColumn).toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Clears first, which brings every row back, then types, which narrows the table letter by
    // letter. With an empty text the clearing is all that happens.
    void search(const char* text)
    {
        auto* field = child<QLineEdit>(*window, "historySearch");
        field->clear();
        typeText(field, QString::fromUtf8(text));
    }

    // Declared before the window and so destroyed after it: the window holds a reference to these
    // records. Swapping the two members would leave it referring to destroyed records while it
    // closes.
    std::unique_ptr<LiveRecords> records;
    std::unique_ptr<ui::HistoryWindow> window;
};

TEST_F(HistoryWindowTest, SearchKeepsRecordsWhoseNewOrFirstNameContainsTheTextAsTyped)
{
    // The last argument is an age, larger for older, so the rows read Échec (1), Facture EDF (2),
    // Scan_0001 (3), Relevé (4) from the top.
    record("Relevé bancaire.pdf", "done", 4);
    auto scanned = record("Scan_0001.pdf", "done", 3);
    // Gives this record a first name that matches "facture" while its new name does not, and in
    // capitals. The search can find it just by looking at the first name and ignoring case.
    scanned->setOriginalName("FACTURE_gaz.pdf");
    coordinator.context().save();
    record("Facture EDF.pdf", "done", 2);
    record("Échec du transfert.pdf", "failed", 1);
    open();
    struct Case {
        const char* search;
        std::vector<std::string> expected;
    };
    // Case is ignored but accents count: "echec" finds nothing where "échec" finds one. A single
    // space is searched for as it is, not trimmed away, so it drops Scan_0001.pdf, whose two
    // names, "Scan_0001.pdf" and "FACTURE_gaz.pdf", have no space.
    const Case cases[] = {
        { "", { "Échec du transfert.pdf", "Facture EDF.pdf", "Scan_0001.pdf", "Relevé bancaire.pdf" } },
        { "facture", { "Facture EDF.pdf", "Scan_0001.pdf" } },
        { "echec", {} },
        { "échec", { "Échec du transfert.pdf" } },
        { " ", { "Échec du transfert.pdf", "Facture EDF.pdf", "Relevé bancaire.pdf" } },
        { "zzz", {} },
    };
    // One window serves all the cases. Clearing the field between them restores the whole history,
    // so no case starts from the rows the last one left.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("search \"") + c.search + "\"");
        auto* search = child<QLineEdit>(*window, "historySearch");
        search->clear();
        typeText(search, QString::fromUtf8(c.search));
        EXPECT_EQ(shownNames(), c.expected);
        // A search that finds nothing is an empty table, not the empty history.
        EXPECT_FALSE(shown(child(*window, "historyEmpty")));
    }
}

TEST_F(HistoryWindowTest, CellsShowStatusStrikeThroughColoursAndPercent)
{
    struct Case {
        const char* status;
        bool automatic;
        double confidence;
        const char* label;
        bool struck;
        bool orange;
    };
    // For "done" the automatic flag decides between "Automatique" and "Accepté". A status the
    // program does not know, here "something-else", is shown like a failure, in orange and with
    // its message, rather than as a blank cell.
    const Case cases[] = {
        { "pending", false, 0.5, "En cours", false, false },
        { "done", true, 0.85, "Automatique", false, false },
        { "done", false, 0.999, "Accepté", false, false },
        { "failed", false, 0.4, "Échec", false, true },
        { "undone", false, 0.6, "Annulé", true, false },
        { "something-else", false, 0.6, "Échec", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A store of its own for each case, so the table holds exactly one row and row 0 is the
        // record under test. It is declared before the live query and the model, which are
        // destroyed ahead of it.
        Coordinator fresh;
        auto made = saveRecord(fresh, "Facture.pdf", c.status, 1, c.automatic);
        made->setConfidence(c.confidence);
        // The message goes just to the rows expected in orange, which lets the tooltip check below
        // tell rows with a failure to explain from the others.
        if (c.orange)
            made->setErrorMessage(std::string("Renommage impossible : le fichier n'existe plus."));
        fresh.context().save();
        LiveRecords live(fresh.context());
        ui::HistoryTableModel model(live);
        ASSERT_EQ(model.rowCount(), 1);
        const auto at = [&](int column) { return model.index(0, column); };
        EXPECT_EQ(at(Column::statusColumn).data().toString().toStdString(), c.label);
        // Compared with formatPercent() instead of a written text, so the test does not depend on
        // how the number and its sign are spaced.
        EXPECT_EQ(
            at(Column::confidenceColumn).data().toString().toStdString(), text::formatPercent(c.confidence));
        // A model that gives no font for the cell passes as not struck: an empty variant converts
        // to a default QFont, whose strikeOut() is false.
        EXPECT_EQ(at(Column::newNameColumn).data(Qt::FontRole).value<QFont>().strikeOut(), c.struck);
        // With no colour from the model this is an invalid QColor, which differs from the orange,
        // so ordinary rows need not set one.
        const QColor statusColour = at(Column::statusColumn).data(Qt::ForegroundRole).value<QColor>();
        EXPECT_EQ(statusColour == QColor(0xf0, 0x8a, 0x00), c.orange);
        // The new name is in the primary colour only while the rename holds.
        EXPECT_EQ(
            at(Column::newNameColumn).data(Qt::ForegroundRole).isValid(), std::string(c.status) != "done");
        EXPECT_EQ(at(Column::statusColumn).data(Qt::ToolTipRole).toString().isEmpty(), !c.orange);
        EXPECT_EQ(at(Column::originalNameColumn).data().toString(), QStringLiteral("avant-Facture.pdf"));
    }
    // Percentages are rounded, not cut: 0.999 reads the same as 1.0. This is also what the second
    // case above shows in its cell.
    EXPECT_EQ(text::formatPercent(0.999), text::formatPercent(1.0));
}

TEST_F(HistoryWindowTest, OpensWithTheFocusInTheTableAndTypicalNamesInFull)
{
    record("2024-03-10 Attestation assurance habitation.pdf", "done", 2)->setConfidence(0.85);
    coordinator.context().save();
    open();
    window->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus can be judged only after the activation has come through.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), &table()) << "the focus is not a ring on the search field";

    const QString name = cell(0, Column::newNameColumn);
    // The width the text needs in the table's font plus the style's horizontal margin on both
    // sides. A narrower column would end the name in an ellipsis.
    const int needed = table().fontMetrics().horizontalAdvance(name) + 2 * table().style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    EXPECT_GE(table().columnWidth(Column::newNameColumn), needed) << "the new name is cut at the default size";
    EXPECT_GT(table().columnWidth(Column::newNameColumn), table().columnWidth(Column::originalNameColumn));

    // A monospace font draws the no-break space of "85 %" as wide as a digit.
    const QVariant font = table().model()->index(0, Column::confidenceColumn).data(Qt::FontRole);
    // The model may leave the font to the view, in which case the table's own is the one drawn
    // with. QFontInfo describes the font really found on the system, where QFont would just repeat
    // what was asked for.
    EXPECT_FALSE(QFontInfo(font.isValid() ? font.value<QFont>() : table().font()).fixedPitch());
}

TEST_F(HistoryWindowTest, EmptyHistoryOverlayGoesWithTheFirstRecord)
{
    open();
    EXPECT_TRUE(shown(child(*window, "historyEmpty")));
    // Nothing is reopened or refreshed by hand: the record has to reach the open window through
    // the live query, which hides the overlay and adds the row together.
    record("Facture.pdf", "done");
    EXPECT_FALSE(shown(child(*window, "historyEmpty")));
    EXPECT_EQ(shownNames(), std::vector<std::string> { "Facture.pdf" });
}

TEST_F(HistoryWindowTest, NoMenuWithoutADoneRecordTargeted)
{
    record("Échec.pdf", "failed", 3);
    record("Annulé.pdf", "undone", 2);
    // Renamed just now, so it is newer than the two records with ages 2 and 3. The rows are 0
    // Facture EDF (done), 1 Annulé (undone), 2 Échec (failed), and the numbers in the cases refer
    // to them.
    renamed("scan.pdf", "Facture EDF");
    open();
    struct Case {
        const char* name;
        std::vector<int> selected;
        int clicked;
        bool menu;
    };
    // A click inside the selection targets all of it, a click outside targets the clicked row
    // alone. With 1 and 2 selected, a click on 0 gives a menu because row 0 is done; with all
    // three selected, a click on the failed row 2 gives one too, since the done record is among
    // the targets.
    const Case cases[] = {
        { "a failed record clicked", {}, 2, false },
        { "an undone record clicked", {}, 1, false },
        { "failed and undone selected", { 1, 2 }, 2, false },
        { "the done record clicked, the others selected", { 1, 2 }, 0, true },
        { "the done record among the selected", { 0, 1, 2 }, 2, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection must be set before targetedAt() is asked, since the answer depends on
        // whether the clicked row belongs to it.
        select(c.selected);
        EXPECT_EQ(window->menuFor(window->targetedAt(rowPoint(c.clicked))) != nullptr, c.menu);
    }
}

TEST_F(HistoryWindowTest, UndoAndRevealActOnlyOnTheDoneRecordOfTheSelection)
{
    record("Échec.pdf", "failed", 30);
    const auto done = renamed("scan.pdf", "Facture EDF");
    // A negative age puts this record in the future and so above the real rename. The done record
    // then sits in row 1 with one record it must not act on at either side, and code that took the
    // first or last target would be caught.
    record("Annulé.pdf", "undone", -30);
    open();
    ASSERT_EQ(shownNames(), (std::vector<std::string> { "Annulé.pdf", "Facture EDF.pdf", "Échec.pdf" }));
    select({ 0, 1, 2 });
    const auto targeted = window->targetedAt(rowPoint(0));
    ASSERT_EQ(targeted.size(), 3u);
    // The menu owns its actions, and this pointer owns the menu: both have to live until the last
    // trigger() below.
    const std::unique_ptr<QMenu> menu = window->menuFor(targeted);
    ASSERT_NE(menu, nullptr);

    std::vector<std::filesystem::path> revealed;
    QObject::connect(window.get(), &ui::HistoryWindow::revealRequested,
        [&](const std::filesystem::path& file) { revealed.push_back(file); });
    auto* reveal = child<QAction>(*menu, "revealAction");
    EXPECT_EQ(reveal->text(), QStringLiteral("Afficher dans le gestionnaire de fichiers"));
    reveal->trigger();
    // Three records are targeted but one path comes out, the present place of the done one. The
    // undone and the failed record ask for nothing to be revealed.
    EXPECT_EQ(revealed, std::vector<std::filesystem::path> { folder() / "Facture EDF.pdf" });

    auto* undo = child<QAction>(*menu, "undoAction");
    EXPECT_EQ(undo->text(), QStringLiteral("Annuler le renommage"));
    undo->trigger();
    // The undo finishes after trigger() has returned, so the event loop is run until the record
    // says so, for ten seconds at most. Files and cells are looked at after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->status() == RenameRecord::Status::undone; }, 10000));
    EXPECT_TRUE(std::filesystem::exists(folder() / "scan.pdf"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "Facture EDF.pdf"));
    EXPECT_EQ(done->status(), RenameRecord::Status::undone);
    // Row 1 is the done record, now undone in place; rows 0 and 2 show what they showed before the
    // undo.
    EXPECT_EQ(cell(1, Column::statusColumn), QStringLiteral("Annulé"));
    EXPECT_EQ(cell(2, Column::statusColumn), QStringLiteral("Échec"));
    EXPECT_EQ(cell(0, Column::statusColumn), QStringLiteral("Annulé"));
    // The actions leave the selection as it was.
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 3);
}

// What the table tells its views, one line per signal; a signal repeated at once counts once.
class TableLog {
public:
    explicit TableLog(QAbstractItemModel& model)
    {
        // Resets and layout changes are logged so that they show up as unexpected lines: either
        // would mean the table was rebuilt instead of changed by ranges, at the cost of the views'
        // selection and scrolling.
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [this] { add("reset"); });
        QObject::connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, [this] { add("layout"); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex&, int first, int last) { add("inserted", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
            [this](const QModelIndex&, int first, int last) { add("removed", first, last); });
        // Logs the first row moved and the row it lands before, counted as the rows were before
        // the move. "moved 1-3" takes row 1 to just before row 3, so it ends up as row 2.
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
            [this](const QModelIndex&, int first, int, const QModelIndex&, int to) { add("moved", first, to); });
        // The columns are left out, so several signals about different cells of one row give equal
        // lines, which add() folds into one.
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& from, const QModelIndex& to) {
            add("changed", from.row(), to.row());
        });
    }

    // Empties the log as it hands it over, so the next call tells just what happened since.
    std::vector<std::string> take() { return std::exchange(lines_, {}); }

private:
    void add(const char* kind, int first = -1, int last = -1)
    {
        std::string line = kind;
        if (first >= 0)
            line += " " + std::to_string(first) + "-" + std::to_string(last);
        // Compares with the last line alone. Equal lines with another between them are both kept,
        // while two removals of row 0 in a row read as a single "removed 0-0".
        if (lines_.empty() || lines_.back() != line)
            lines_.push_back(line);
    }

    std::vector<std::string> lines_;
};

TEST_F(HistoryWindowTest, SavesAndSearchesChangeRowsByRangesWithoutAReset)
{
    const auto oldest = record("Relevé bancaire.pdf", "done", 30);
    const auto middle = record("Facture EDF.pdf", "done", 20);
    const auto newest = record("Devis cuisine.pdf", "done", 10);
    open();
    // Attached after open(), so filling the table for the first time is not part of any step.
    TableLog log(*table().model());
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> told;
        std::vector<std::string> shown;
    };
    // The steps run in order on one store and one window, and each row number counts on the steps
    // before it. Adding "Bail.pdf" on top moves "Facture EDF.pdf" from row 1 to row 2, hence
    // "changed 2-2" next. Erasing the search brings back "Devis toiture.pdf" and "Bail.pdf", which
    // are neighbours, as one range 1-2.
    const Step steps[] = {
        { "a new rename arrives", [&] { record("Bail.pdf", "done", 0); }, { "inserted 0-0" },
            { "Bail.pdf", "Devis cuisine.pdf", "Facture EDF.pdf", "Relevé bancaire.pdf" } },
        { "a rename is undone",
            [&] {
                middle->setStatus(RenameRecord::Status::undone);
                coordinator.context().save();
            },
            { "changed 2-2" }, { "Bail.pdf", "Devis cuisine.pdf", "Facture EDF.pdf", "Relevé bancaire.pdf" } },
        { "a record goes",
            [&] {
                coordinator.context().remove(newest);
                coordinator.context().save();
            },
            { "removed 1-1" }, { "Bail.pdf", "Facture EDF.pdf", "Relevé bancaire.pdf" } },
        { "a record becomes the oldest",
            [&] {
                // One minute older than the oldest record, so the row has to go from the middle to
                // the end: its data changes at row 1, it moves, and it is told as changed again at
                // row 2.
                middle->setDate(oldest->date() - std::chrono::minutes(1));
                coordinator.context().save();
            },
            { "changed 1-1", "moved 1-3", "changed 2-2" }, { "Bail.pdf", "Relevé bancaire.pdf", "Facture EDF.pdf" } },
        // Typed key by key: "R" hides the name without an r, "Rel" the one that had "re".
        { "a search hides rows", [&] { search("Relevé"); }, { "removed 0-0", "removed 1-1" }, { "Relevé bancaire.pdf" } },
        { "a rename the search does not keep", [&] { record("Devis toiture.pdf", "done", 0); }, {},
            { "Relevé bancaire.pdf" } },
        { "a rename the search keeps", [&] { record("Relevé d'épargne.pdf", "done", 0); }, { "inserted 0-0" },
            { "Relevé d'épargne.pdf", "Relevé bancaire.pdf" } },
        { "a record renamed into the search",
            [&] {
                // The search still holds "Relevé" and had hidden this record as "Facture EDF.pdf".
                // The new name matches, so it appears as an inserted row at its place by date, the
                // last.
                middle->setNewName("Relevé EDF.pdf");
                coordinator.context().save();
            },
            { "inserted 2-2", "changed 2-2" }, { "Relevé d'épargne.pdf", "Relevé bancaire.pdf", "Relevé EDF.pdf" } },
        { "the search erased", [&] { search(""); }, { "inserted 1-2" },
            { "Relevé d'épargne.pdf", "Devis toiture.pdf", "Bail.pdf", "Relevé bancaire.pdf", "Relevé EDF.pdf" } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(log.take(), step.told);
        EXPECT_EQ(shownNames(), step.shown);
    }
}

TEST_F(HistoryWindowTest, TheSelectionStaysWithItsRecordsThroughSavesAndSearches)
{
    const auto first = record("Facture EDF.pdf", "done", 50);
    record("Relevé bancaire.pdf", "done", 40);
    record("Devis cuisine.pdf", "done", 30);
    record("Facture gaz.pdf", "done", 20);
    open();
    ASSERT_EQ(shownNames(), (std::vector<std::string> { "Facture gaz.pdf", "Devis cuisine.pdf", "Relevé bancaire.pdf",
                                "Facture EDF.pdf" }));
    // Rows 1 and 3 are "Devis cuisine.pdf" and "Facture EDF.pdf". They are compared by name from
    // here on because their row numbers change: the next record moves them to 2 and 4.
    select({ 1, 3 });
    const std::vector<std::string> chosen { "Devis cuisine.pdf", "Facture EDF.pdf" };

    record("Bail.pdf", "done", 0);
    EXPECT_EQ(selectedNames(), chosen) << "a new row is not selected and moves the others down";
    first->setStatus(RenameRecord::Status::undone);
    coordinator.context().save();
    EXPECT_EQ(selectedNames(), chosen);
    // Hides "Devis cuisine.pdf", and a hidden row loses its selection for good. Erasing the search
    // below therefore leaves one record selected, not two.
    search("Facture");
    EXPECT_EQ(selectedNames(), std::vector<std::string> { "Facture EDF.pdf" });
    search("");
    EXPECT_EQ(selectedNames(), std::vector<std::string> { "Facture EDF.pdf" }) << "a row the search hid comes back unselected";

    table().selectAll();
    // Five rows, counted before the next record arrives. That one comes in as row 0 and must not
    // join the selection, even though everything around it is selected.
    const auto rows = static_cast<std::size_t>(table().model()->rowCount());
    record("Relevé d'épargne.pdf", "done", 0);
    EXPECT_EQ(selectedNames().size(), rows) << "every row stays selected through a save";
    EXPECT_FALSE(table().selectionModel()->isRowSelected(0, {}));
    const std::vector<std::string> invoices { "Facture EDF.pdf", "Facture gaz.pdf" };
    // Keeps two of the six rows. "F" alone hides none, as every name ends in ".pdf"; the others go
    // at "Fa".
    search("Factu");
    EXPECT_EQ(selectedNames(), invoices);
    search("");
    EXPECT_EQ(selectedNames(), invoices);
    EXPECT_EQ(table().model()->rowCount(), 6);
}

TEST_F(HistoryWindowTest, ASearchThatSplitsTheTableIntoManyBlocksKeepsRowsAndSelectionRight)
{
    // Invoices and quotes alternate, so the search leaves or brings back one block per record:
    // more than the table moves one by one.
    constexpr int pairs = 50;
    std::vector<std::string> invoices;
    for (int index = 0; index < pairs; ++index) {
        // Ages 1, 3, 5 for the invoices and 2, 4, 6 for the quotes make the two kinds alternate by
        // date: Facture 100, Devis 100, Facture 101 and so on. Numbering from 100 keeps three
        // digits throughout, so sorting by text is sorting by number.
        invoices.push_back("Facture " + std::to_string(100 + index) + ".pdf");
        record(invoices.back(), "done", 2 * index + 1);
        record("Devis " + std::to_string(100 + index) + ".pdf", "done", 2 * index + 2);
    }
    std::sort(invoices.begin(), invoices.end());
    open();
    // Takes its list by value and sorts the copy. Row order is set aside here; what counts is that
    // no row is lost, doubled or swapped for another.
    const auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };

    // The typed "F" still matches every name through ".pdf". "Fa" then removes all fifty quotes at
    // once, in fifty separate blocks of one row.
    search("Facture");
    EXPECT_EQ(sorted(shownNames()), invoices);
    search("");
    EXPECT_EQ(table().model()->rowCount(), 2 * pairs);

    // The same search again, now with all hundred rows selected: the selection must follow the
    // fifty invoices while the rows between them go and come back.
    table().selectAll();
    search("Facture");
    EXPECT_EQ(sorted(shownNames()), invoices);
    EXPECT_EQ(selectedNames(), invoices) << "every invoice shown stays selected";
    search("");
    EXPECT_EQ(table().model()->rowCount(), 2 * pairs);
    EXPECT_EQ(selectedNames(), invoices) << "the quotes the search hid come back unselected";
}

} // namespace
} // namespace lumaro::testing

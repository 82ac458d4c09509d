// The rows of the menu window, driven with the keyboard and the mouse: what each control
// asks of the coordinator, the edit mode's life, and the record row's face per status.
#include "ui/WindowFixture.h"

#include "appsupport/CommitFixtures.h"
#include "appsupport/JournalParts.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/MenuWindow.h"
#include "ui/PendingRow.h"
#include "ui/RecordRow.h"
#include "ui/Styles.h"
#include "ui/WrappingLabel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace lumaro::testing {
namespace {

// Reads the title sent with a recorded acceptRequested, its second argument after the proposal's
// id. No value and an empty string are different answers here: the accept button sends no value,
// an emptied field sends an empty string.
std::optional<std::string> titleOf(const QList<QVariant>& call)
{
    // QVariant gives a default-made value when the stored type does not match, so an argument of
    // another type would also read as nullopt.
    return call.at(1).value<std::optional<std::string>>();
}

// Two proposals are seeded so that a test can see one row change or leave while the other stays.
// The window is built on references to the model and to records; members are destroyed in reverse
// order, so the window goes before the records it reads.
class PendingRowTest : public WindowFixture {
protected:
    void SetUp() override
    {
        item = proposal("Scan_20240312_0001.pdf", "Facture EDF mars");
        other = proposal("IMG_4821.jpg", "Ticket de caisse");
        coordinator.model().seedPending({ item, other });
        records = std::make_unique<LiveRecords>(coordinator.context());
        window = std::make_unique<ui::MenuWindow>(coordinator.model(), *records);
        window->show();
        // show() only asks for the window, while the focus and key checks need it on screen. A
        // failed ASSERT in SetUp also keeps the test body from running, so no test meets a null
        // row.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        row = window->pendingRow(item.id());
        ASSERT_NE(row, nullptr);
    }

    // The field is found by name even while it is hidden, so this works before the edit mode is
    // entered.
    QLineEdit* field() const { return child<QLineEdit>(*row, "titleField"); }

    PendingProposal item;
    PendingProposal other;
    std::unique_ptr<LiveRecords> records;
    std::unique_ptr<ui::MenuWindow> window;
    // Borrowed from the window. It must not be used once its proposal has left the list, because
    // the row goes too.
    ui::PendingRow* row = nullptr;
};

TEST_F(PendingRowTest, ShowsTheProposedAndTheCurrentName)
{
    // The title was given without date or extension; the row shows the whole file name,
    // "2024-03-12 " in front and the ".pdf" of the scanned file behind.
    EXPECT_EQ(child<ui::WrappingLabel>(*row, "proposedName")->text(),
        QStringLiteral("2024-03-12 Facture EDF mars.pdf"));
    EXPECT_EQ(child<ui::ElidedLabel>(*row, "originalName")->text(), QStringLiteral("Scan_20240312_0001.pdf"));
    // The row has two sets of controls and shows one at a time. Outside the edit mode these three
    // are visible, and the field with its two buttons exists but stays hidden.
    for (const char* name : { "ignoreButton", "editButton", "acceptButton" })
        EXPECT_TRUE(shown(child(*row, name))) << name;
    for (const char* name : { "titleField", "renameButton", "cancelButton" })
        EXPECT_FALSE(shown(child(*row, name))) << name;
    EXPECT_EQ(child(*row, "ignoreButton")->toolTip(), QStringLiteral("Ignorer"));
    EXPECT_EQ(child(*row, "editButton")->toolTip(), QStringLiteral("Modifier"));
    EXPECT_EQ(child(*row, "acceptButton")->toolTip(), QStringLiteral("Accepter"));
}

TEST_F(PendingRowTest, AcceptAndIgnoreNameTheirProposal)
{
    QSignalSpy accepted(row, &ui::PendingRow::acceptRequested);
    QSignalSpy ignored(row, &ui::PendingRow::ignoreRequested);
    // mouseClick delivers its events before it returns, so both spies can be read without a wait.
    QTest::mouseClick(child<QToolButton>(*row, "acceptButton"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(*row, "ignoreButton"), Qt::LeftButton);
    // ASSERT rather than EXPECT, because front() on an empty spy is undefined.
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted.front().front().value<Uuid>(), item.id());
    EXPECT_EQ(titleOf(accepted.front()), std::nullopt) << "accepting keeps the proposed name";
    ASSERT_EQ(ignored.size(), 1);
    EXPECT_EQ(ignored.front().front().value<Uuid>(), item.id());
}

TEST_F(PendingRowTest, ReturnSubmitsTheTypedTitleOnceAndEscapeCancels)
{
    QSignalSpy accepted(row, &ui::PendingRow::acceptRequested);
    QTest::mouseClick(child<QToolButton>(*row, "editButton"), Qt::LeftButton);
    ASSERT_TRUE(row->editing());
    EXPECT_EQ(field()->text(), QStringLiteral("Facture EDF mars"));
    EXPECT_EQ(window->focusWidget(), field());

    // With everything selected, the first typed character replaces "Facture EDF mars" instead of
    // adding to it.
    field()->selectAll();
    QTest::keyClicks(field(), QStringLiteral("  Facture EDF avril "));
    QTest::keyClick(field(), Qt::Key_Return);
    // A second emission would ask for the same rename twice.
    ASSERT_EQ(accepted.size(), 1) << "Return submits once";
    EXPECT_EQ(accepted.front().front().value<Uuid>(), item.id());
    // The two leading spaces and the trailing one survive: the row does no cleaning and leaves
    // that to the receiver.
    EXPECT_EQ(titleOf(accepted.front()), "  Facture EDF avril ") << "the title goes as typed";
    EXPECT_TRUE(row->editing()) << "submitting does not leave the edit mode by itself";

    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(row->editing());
    EXPECT_TRUE(shown(child(*row, "proposedName")));
    // Still the one from Return, so Escape leaves the edit mode without submitting.
    EXPECT_EQ(accepted.size(), 1);
}

TEST_F(PendingRowTest, RenommerSubmitsAndAnEmptyFieldGivesAnEmptyTitle)
{
    QSignalSpy accepted(row, &ui::PendingRow::acceptRequested);
    row->beginEdit();
    field()->clear();
    QTest::mouseClick(child<QPushButton>(*row, "renameButton"), Qt::LeftButton);
    ASSERT_EQ(accepted.size(), 1);
    // The optional holds an empty string, not nullopt. If the row sent nullopt, clearing the field
    // would mean the same as pressing accept, and the proposed name would be kept against what the
    // user typed.
    EXPECT_EQ(titleOf(accepted.front()), std::string());
}

// The title is put back on entering the edit mode, not on leaving it: "brouillon" is still there
// after cancel and gives way to the proposal's title only when edit is pressed again.
TEST_F(PendingRowTest, AnnulerThenModifierPutsTheProposalsTitleBack)
{
    row->beginEdit();
    field()->setText(QStringLiteral("brouillon"));
    QTest::mouseClick(child<QPushButton>(*row, "cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(row->editing());
    EXPECT_EQ(row->editedText(), QStringLiteral("brouillon")) << "leaving keeps the text";
    QTest::mouseClick(child<QToolButton>(*row, "editButton"), Qt::LeftButton);
    EXPECT_EQ(field()->text(), QStringLiteral("Facture EDF mars"));
}

TEST_F(PendingRowTest, AKeptProposalStaysInEditModeAndAnAcceptedOneLeaves)
{
    row->beginEdit();
    field()->setText(QStringLiteral("   "));
    // The coordinator keeps the proposal (the title cleaned to nothing) and shows an error.
    coordinator.model().reportError("Titre vide.");
    // The same two proposals come back in the opposite order, so a row matched by position would
    // now belong to the other proposal. Matching by id keeps the widget, and with it the edit mode
    // and the three typed spaces.
    coordinator.model().seedPending({ other, item });
    EXPECT_EQ(window->pendingRow(item.id()), row) << "the same row, kept by its proposal";
    EXPECT_TRUE(row->editing());
    EXPECT_EQ(field()->text(), QStringLiteral("   "));

    // Accepted: the proposal leaves the list and its row goes with it.
    coordinator.model().seedPending({ other });
    // An id without a row gives null, so callers have to check before using the result.
    EXPECT_EQ(window->pendingRow(item.id()), nullptr);
    // Counts the children themselves: a row merely hidden, or dropped from the lookup alone, would
    // still make this 2.
    EXPECT_EQ(window->findChildren<ui::PendingRow*>("pendingRow").size(), 1);
}

class RecordRowTest : public WindowFixture { };

// The raw status text is matched exactly, case included. "Done" and the empty text match no known
// status and get the same face as "failed", with no undo. The automatic flag picks between the two
// symbols of a done record, and an undone record shows the name the file had before.
TEST_F(RecordRowTest, StatusDecidesSymbolColourUndoAndMenu)
{
    using ui::Symbol;
    using Colour = ui::Styles::ColourRole;
    struct Case {
        const char* statusRaw;
        bool automatic;
        ui::Symbol symbol;
        Colour colour;
        bool undoable;
        const char* name;
    };
    const Case cases[] = {
        { "pending", false, Symbol::pendingRecord, Colour::secondary, false, "nouveau.pdf" },
        { "done", true, Symbol::automaticRecord, Colour::green, true, "nouveau.pdf" },
        { "done", false, Symbol::acceptedRecord, Colour::green, true, "nouveau.pdf" },
        { "failed", false, Symbol::failedRecord, Colour::orange, false, "nouveau.pdf" },
        { "undone", false, Symbol::undoneRecord, Colour::secondary, false, "avant-nouveau.pdf" },
        { "Done", false, Symbol::failedRecord, Colour::orange, false, "nouveau.pdf" },
        { "", false, Symbol::failedRecord, Colour::orange, false, "nouveau.pdf" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.statusRaw) + (c.automatic ? " automatic" : ""));
        ui::RecordRow row(record("nouveau.pdf", c.statusRaw, 1, c.automatic));
        EXPECT_EQ(row.statusSymbol(), c.symbol);
        // The role is resolved with the row's own palette, as a role's colour may depend on it,
        // then compared as text in the #rrggbb form.
        EXPECT_EQ(child(row, "statusSymbol")->property("symbolColour").toString(),
            ui::Styles::colour(c.colour, row.palette()).name());
        EXPECT_EQ(child<ui::ElidedLabel>(row, "recordName")->text().toStdString(), c.name);
        EXPECT_EQ(shown(child(row, "undoButton")), c.undoable);
        // The menu follows the same condition as the button: without undo it is empty, not filled
        // with a disabled action.
        EXPECT_EQ(row.menu()->actions().size(), c.undoable ? 1 : 0);
    }
}

TEST_F(RecordRowTest, FollowsItsRecordFromDoneToUndone)
{
    auto done = record("Facture EDF.pdf", "done");
    ui::RecordRow row(done);
    // The tooltip quotes the name that undoing would bring back, not the current one.
    EXPECT_EQ(child(row, "undoButton")->toolTip(), QStringLiteral("Annuler : « avant-Facture EDF.pdf »"));
    QSignalSpy undo(&row, &ui::RecordRow::undoRequested);
    QTest::mouseClick(child<QToolButton>(row, "undoButton"), Qt::LeftButton);
    ASSERT_EQ(undo.size(), 1);

    // The click above only emitted a request; the row does not touch the record. The test changes
    // the shared record itself, and the row already built must follow.
    done->setStatus(RenameRecord::Status::undone);
    EXPECT_EQ(row.statusSymbol(), ui::Symbol::undoneRecord);
    EXPECT_EQ(child<ui::ElidedLabel>(row, "recordName")->text(), QStringLiteral("avant-Facture EDF.pdf"));
    EXPECT_FALSE(shown(child(row, "undoButton")));
    EXPECT_TRUE(row.menu()->actions().isEmpty());
}

TEST_F(RecordRowTest, UndoFromTheRecentListGivesTheFileItsFirstNameBack)
{
    // The folder is added first, since undoing later resolves its bookmark to reach the file.
    const auto folder = std::filesystem::path(coordinator.addFolder("Bureau")->path());
    const auto file = placeFile(folder, "scan.pdf", "le relevé");
    testing::JournalParts parts(coordinator.context());
    const auto outcome = parts.journal().commitRename(proposalFor(file, "Relevé bancaire"), "Relevé bancaire", false);
    // Later lines read outcome.record, which needs a committed rename.
    ASSERT_EQ(outcome.kind, RenameJournal::CommitOutcome::Kind::committed);
    // Made after the commit, so the window already has the record's row when it is built.
    LiveRecords records(coordinator.context());
    ui::MenuWindow window(coordinator.model(), records);
    auto rows = window.findChildren<ui::RecordRow*>("recordRow");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(child<ui::ElidedLabel>(*rows.front(), "recordName")->text(), QStringLiteral("Relevé bancaire.pdf"));

    QTest::mouseClick(child<QToolButton>(*rows.front(), "undoButton"), Qt::LeftButton);
    // The folder's bookmark is resolved off the main thread first.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return outcome.record->status() == RenameRecord::Status::undone; }, 10000));
    EXPECT_TRUE(std::filesystem::exists(folder / "scan.pdf"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Relevé bancaire.pdf"));
    EXPECT_EQ(coordinator.model().lastError(), std::nullopt);
    // Looked up again because the event loop ran during the wait and the list may have replaced
    // its rows, which would leave the old pointers dangling.
    rows = window.findChildren<ui::RecordRow*>("recordRow");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front()->statusSymbol(), ui::Symbol::undoneRecord);
    EXPECT_EQ(child<ui::ElidedLabel>(*rows.front(), "recordName")->text(), QStringLiteral("scan.pdf"));
    EXPECT_FALSE(shown(child(*rows.front(), "undoButton")));
}

TEST_F(RecordRowTest, DateIsRelativeInWholeWords)
{
    // The third argument is an age in minutes: 3 * 60 = 180 minutes reads as 3 hours.
    ui::RecordRow row(record("Relevé.pdf", "done", 3 * 60));
    EXPECT_EQ(child<QLabel>(row, "recordDate")->text(), QStringLiteral("il y a 3 heures"));
}

} // namespace
} // namespace lumaro::testing

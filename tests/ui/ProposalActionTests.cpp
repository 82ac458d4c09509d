// The pending rows' buttons reaching the real coordinator: accepting renames the file and the
// row leaves, an edited title that cleans to nothing keeps the row in edit mode with the
// error shown, ignoring and "Tout ignorer" drop the proposals and leave the files as they are.
#include "ui/WindowFixture.h"

#include "appsupport/CommitFixtures.h"
#include "appsupport/JournalParts.h"
#include "ui/ErrorBanner.h"
#include "ui/MenuWindow.h"
#include "ui/PendingRow.h"
#include "ui/RecordRow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <tuple>

namespace lumaro::testing {
namespace {

namespace fs = std::filesystem;

// Each test puts proposals in the model with waiting(), acts on the widgets of the matching row
// and then compares three things: the files in the folder, the model or its records, and what the
// window shows.
class ProposalActionTest : public WindowFixture {
protected:
    void SetUp() override
    {
        watched = coordinator.addFolder("Téléchargements");
        folder = watched->path();
        records = std::make_unique<LiveRecords>(coordinator.context());
        // The window is given the model and the records by reference, so both have to exist before
        // it and outlive it.
        window = std::make_unique<ui::MenuWindow>(coordinator.model(), *records);
        window->show();
        // Later checks ask what is shown and send mouse clicks, so the window has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A pending proposal for a new file of the watched folder, as the road leaves it.
    PendingProposal waiting(const std::string& name, const std::string& baseName)
    {
        const auto file = placeFile(folder, name, "Facture n° 42");
        PendingProposal item { proposalFor(file, baseName), watched->id() };
        item.proposal.title = baseName;
        // The current list is extended and seeded back as a whole, so proposals from earlier calls
        // in the same test stay pending.
        auto list = coordinator.model().pending();
        list.push_back(item);
        coordinator.model().seedPending(list);
        return item;
    }

    // Looked up by id at each call, and null once the window has no row for the proposal. The
    // tests use that null to see that a row has left.
    [[nodiscard]] ui::PendingRow* row(const PendingProposal& item) const { return window->pendingRow(item.id()); }

    std::shared_ptr<WatchedFolder> watched;
    fs::path folder;
    std::unique_ptr<LiveRecords> records;
    // Declared after records, so it is destroyed first and does not outlive the records it refers
    // to.
    std::unique_ptr<ui::MenuWindow> window;
};

TEST_F(ProposalActionTest, AcceptingRenamesTheFileAndTheRowMovesToTheRecentList)
{
    const auto item = waiting("scan0001.txt", "Facture EDF");
    // The button is searched inside its row, since the rows share the same object names. The
    // checks follow with no wait, so the rename has to be finished when the click returns.
    QTest::mouseClick(child<QToolButton>(*row(item), "acceptButton"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(folder / "scan0001.txt"));
    EXPECT_TRUE(fs::exists(folder / "Facture EDF.txt"));
    EXPECT_EQ(coordinator.model().lastError(), std::nullopt);
    EXPECT_EQ(row(item), nullptr);
    // It was the only proposal, so the whole section goes with it.
    EXPECT_FALSE(shown(child(*window, "pendingSection")));
    const auto recent = window->findChildren<ui::RecordRow*>("recordRow");
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent.front()->record()->newName(), "Facture EDF.txt");
}

TEST_F(ProposalActionTest, AnEditedTitleRenamesWithIt)
{
    const auto item = waiting("scan0001.txt", "Facture EDF");
    row(item)->beginEdit();
    auto* field = child<QLineEdit>(*row(item), "titleField");
    // The field already holds the proposed title. Selecting it makes the typed text replace it
    // instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Facture avril"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(fs::exists(folder / "scan0001.txt"));
    EXPECT_EQ(row(item), nullptr);
    // Asserted, not just expected, because front() on an empty list is undefined.
    ASSERT_EQ(coordinator.context().fetchRecords().size(), 1u);
    // Only the presence of the edited title is checked, not the full file name.
    EXPECT_NE(coordinator.context().fetchRecords().front()->newName().find("Facture avril"), std::string::npos);
}

TEST_F(ProposalActionTest, ATitleThatCleansToNothingKeepsTheRowInEditMode)
{
    const auto item = waiting("scan0001.txt", "Facture EDF");
    ui::PendingRow* editing = row(item);
    editing->beginEdit();
    auto* field = child<QLineEdit>(*editing, "titleField");
    // Spaces and dots are all removed by the cleaning, so a text that is not empty still ends as
    // an empty title.
    field->setText(QStringLiteral("  ...  "));
    QTest::mouseClick(child<QPushButton>(*editing, "renameButton"), Qt::LeftButton);
    EXPECT_EQ(coordinator.model().lastError(), "Titre vide.");
    EXPECT_TRUE(shown(child(*window, "errorBanner")));
    EXPECT_TRUE(fs::exists(folder / "scan0001.txt"));
    // The same row object has to be there, not a new one for the same proposal: a rebuilt row
    // would lose the edit mode and the typed text, and the pointers used below would dangle.
    ASSERT_EQ(row(item), editing);
    EXPECT_TRUE(editing->editing());
    EXPECT_EQ(field->text(), QStringLiteral("  ...  "));
}

TEST_F(ProposalActionTest, IgnoringDropsTheProposalAndLeavesTheFile)
{
    const auto first = waiting("scan0001.txt", "Facture EDF");
    // Two proposals are needed, as the button that ignores all of them is shown only from two on:
    // it goes when one is ignored and returns when a third file brings the count from one back to
    // two.
    const auto second = waiting("scan0002.txt", "Ticket de caisse");
    QTest::mouseClick(child<QToolButton>(*row(first), "ignoreButton"), Qt::LeftButton);
    EXPECT_EQ(row(first), nullptr);
    ASSERT_NE(row(second), nullptr);
    EXPECT_FALSE(shown(child(*window, "ignoreAllButton"))) << "one proposal left";
    EXPECT_TRUE(fs::exists(folder / "scan0001.txt"));

    const auto third = waiting("scan0003.txt", "Relevé");
    ASSERT_TRUE(shown(child(*window, "ignoreAllButton")));
    QTest::mouseClick(child<QPushButton>(*window, "ignoreAllButton"), Qt::LeftButton);
    EXPECT_TRUE(coordinator.model().pending().empty());
    EXPECT_FALSE(shown(child(*window, "pendingSection")));
    EXPECT_TRUE(fs::exists(folder / "scan0002.txt"));
    EXPECT_TRUE(fs::exists(folder / "scan0003.txt"));
    // Ignoring leaves no record either, so nothing appears as a rename that could be undone.
    EXPECT_TRUE(coordinator.context().fetchRecords().empty());
}

TEST_F(ProposalActionTest, AcceptingTheLastProposalLeavesEveryRowAtItsHeight)
{
    const auto item = waiting("scan0001.txt", "Facture EDF");
    // Pending layout work is done first, so the check that follows is a sound baseline for the
    // ones after the click.
    letLayoutsSettle();
    expectRowsAtTheirHeight(*window);
    QTest::mouseClick(child<QToolButton>(*row(item), "acceptButton"), Qt::LeftButton);
    ASSERT_TRUE(fs::exists(folder / "Facture EDF.txt"));
    // Checked twice: at once, to catch rows squeezed or stretched while the accepted one leaves,
    // and again when the layouts have settled.
    expectRowsAtTheirHeight(*window);
    letLayoutsSettle();
    expectRowsAtTheirHeight(*window);
}

// However an edit ends, the keyboard focus is left on the window, where a stray Return or Space
// does nothing: it undoes no rename and ignores no other proposal.
TEST_F(ProposalActionTest, KeysAfterAnEditChangeNothingElse)
{
    // The four ways to end an edit, by key or by button. The first two rename the file and the
    // last two give the edit up, which the renamed flag of each case carries into the checks.
    enum class Ending { returnKey, renommer, escapeKey, annuler };
    struct Case {
        const char* name;
        Ending ending;
        bool renamed;
    };
    const Case cases[] = {
        { "Return in the field", Ending::returnKey, true },
        { "Renommer", Ending::renommer, true },
        { "Escape in the field", Ending::escapeKey, false },
        { "Annuler", Ending::annuler, false },
    };
    // A rename in force, with its undo button in the recent list.
    const auto renamedFile = placeFile(folder, "releve.pdf", "le relevé");
    // The rename is made through a journal on the coordinator's own context, so its record is
    // among those the window lists.
    testing::JournalParts parts(coordinator.context());
    ASSERT_EQ(parts.journal()
                  .commitRename(proposalFor(renamedFile, "Relevé bancaire"), "Relevé bancaire", false)
                  .kind,
        RenameJournal::CommitOutcome::Kind::committed);
    // Active, as the user has it, so that Qt itself moves the focus when its holder goes. Other
    // programs on the display may take the activation meanwhile: the checks hold either way.
    window->activateWindow();
    std::ignore = QTest::qWaitForWindowActive(window.get());

    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files from earlier passes stay in the folder, so each pass has names of its own: edit0
        // and other0, then edit1 and other1. The index moves on only in the second line, which
        // keeps the pair on one number.
        const std::string edited = "edit" + std::to_string(index);
        const std::string other = "other" + std::to_string(index++);
        const auto item = waiting(edited + ".txt", "Facture " + edited);
        const auto kept = waiting(other + ".txt", "Ticket " + other);
        // Counted in each pass because renames add up: one record before the first pass, two
        // before the second and three before the last two.
        const auto recordsBefore = coordinator.context().fetchRecords().size();

        QTest::mouseClick(child<QToolButton>(*row(item), "editButton"), Qt::LeftButton);
        auto* field = child<QLineEdit>(*row(item), "titleField");
        // Without the focus in the field, the ending would not take it from anywhere and the focus
        // check below would prove nothing.
        ASSERT_EQ(window->focusWidget(), field);
        switch (c.ending) {
        case Ending::returnKey:
            QTest::keyClick(field, Qt::Key_Return);
            break;
        case Ending::renommer:
            QTest::mouseClick(child<QPushButton>(*row(item), "renameButton"), Qt::LeftButton);
            break;
        case Ending::escapeKey:
            QTest::keyClick(field, Qt::Key_Escape);
            break;
        case Ending::annuler:
            QTest::mouseClick(child<QPushButton>(*row(item), "cancelButton"), Qt::LeftButton);
            break;
        }
        // Lets the work that the ending set off in the event loop finish before the row and the
        // focus are examined.
        letLayoutsSettle();
        EXPECT_EQ(row(item) == nullptr, c.renamed);
        EXPECT_EQ(fs::exists(folder / ("Facture " + edited + ".txt")), c.renamed);
        // The focus has to be on the window itself. On a neighbouring button, such as undo or
        // ignore, the keys sent next would press it. The receiver is looked up again for each key,
        // as an earlier one might have moved the focus.
        EXPECT_EQ(window->focusWidget(), window.get());

        // Where the keys go: the window's focus, which is the application's while it is active.
        for (const auto key : { Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter })
            QTest::keyClick(window->focusWidget() ? window->focusWidget() : window.get(), key);
        letLayoutsSettle();
        EXPECT_NE(row(kept), nullptr) << "the other proposal still waits";
        EXPECT_TRUE(fs::exists(folder / (other + ".txt")));
        // The untouched proposal remains in both outcomes. An edit that was given up leaves its
        // own proposal pending too, which makes two.
        EXPECT_EQ(coordinator.model().pending().size(), c.renamed ? 1u : 2u);
        EXPECT_EQ(coordinator.context().fetchRecords().size(), recordsBefore + (c.renamed ? 1 : 0));
        EXPECT_TRUE(fs::exists(folder / "Relevé bancaire.pdf")) << "the earlier rename stays";
        EXPECT_EQ(coordinator.model().lastError(), std::nullopt);
        // Empties the list so that the next pass starts without leftovers and its counts hold. The
        // records and files are kept.
        coordinator.model().seedPending({});
    }
}

} // namespace
} // namespace lumaro::testing

// The menu window drawn from a real coordinator: which elements show in which state and
// what its own controls change.
#include "ui/WindowFixture.h"

#include "model/Batch.h"
#include "ui/BatchRow.h"
#include "ui/ElidedLabel.h"
#include "ui/ErrorBanner.h"
#include "ui/MenuHeader.h"
#include "ui/MenuWindow.h"
#include "ui/PendingRow.h"
#include "ui/RecentSection.h"
#include "ui/RecordRow.h"
#include "ui/WrappingLabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <tuple>

namespace lumaro::testing {
namespace {

// The live query and the window over it, made together from one coordinator, which has to outlive
// them.
struct OpenMenu {
    explicit OpenMenu(Coordinator& coordinator)
        : records(coordinator.context())
        , window(coordinator.model(), records)
    {
    }
    // Before the window in the declaration, so it is built first and destroyed last; the window is
    // given a reference to it.
    LiveRecords records;
    ui::MenuWindow window;
};

class MenuWindowTest : public WindowFixture {
protected:
    // Puts a new window in the fixture and returns a reference that stays valid until the next
    // call or the end of the test. The window is built but not shown, so a test that needs real
    // geometry calls show() itself.
    OpenMenu& open() { return *(menu = std::make_unique<OpenMenu>(coordinator)); }
    std::unique_ptr<OpenMenu> menu;
};

TEST(MenuHeaderTest, ShowsTheFirstConditionThatHolds)
{
    using Shown = ui::MenuHeader::Shown;
    struct Case {
        const char* name;
        bool processing;
        bool modelUnavailable;
        bool folder;
        Shown expected;
        const char* visible;
    };
    // Several conditions hold at once in the first three cases, and the order of precedence
    // decides: a file being read, then the simple mode, then the missing folder. In the first case
    // all three hold and the file being read is the one shown.
    const Case cases[] = {
        { "a file being read beats the simple mode", true, true, false, Shown::processing, "processing" },
        { "a file being read, with a folder", true, false, true, Shown::processing, "processing" },
        { "the simple mode beats adding a folder", false, true, false, Shown::simpleMode, "simpleMode" },
        { "no folder watched", false, false, false, Shown::addFolder, "addFolderButton" },
        { "nothing to tell", false, false, true, Shown::nothing, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A coordinator for each case, because the conditions are set up on it before the window
        // exists and are not taken back.
        Coordinator coordinator;
        if (c.modelUnavailable)
            makeModelUnavailable(coordinator);
        if (c.folder)
            coordinator.addFolder("Téléchargements");
        if (c.processing)
            coordinator.model().seedProcessingName("Scan_0001.pdf");
        OpenMenu menu(coordinator);
        ui::MenuHeader& header = menu.window.header();
        EXPECT_EQ(header.shown(), c.expected);
        for (const char* name : { "processing", "simpleMode", "addFolderButton" }) {
            auto* element = header.findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(element, nullptr) << name;
            // isVisibleTo() tells whether the element would show if the window did; isVisible()
            // would be false for all three, as the window is not opened here. The null check comes
            // first because a std::string cannot be made from a null pointer, which is what the
            // last case holds.
            EXPECT_EQ(element->isVisibleTo(&menu.window), c.visible && std::string(c.visible) == name) << name;
        }
        if (c.processing) {
            EXPECT_EQ(header.findChild<ui::ElidedLabel*>("processingName")->text(), QStringLiteral("Scan_0001.pdf"));
        }
        if (c.expected == Shown::simpleMode) {
            EXPECT_EQ(header.findChild<QWidget*>("simpleMode")->toolTip().toStdString(),
                coordinator.model().modelStatus().reason());
        }
    }
}

TEST_F(MenuWindowTest, EmptyStateSaysWhetherAFolderIsWatched)
{
    auto& menu = open();
    // The same label is read through the whole test: its text changes in place when folders come
    // and go.
    auto* empty = child<QLabel>(menu.window, "emptyState");
    EXPECT_TRUE(shown(empty));
    EXPECT_EQ(empty->text(), QStringLiteral("Aucun dossier surveillé."));
    // Added as the welcome window adds it: the open window hears of it by itself.
    const auto added = coordinator.root() / "Téléchargements";
    // The directory is made first, so that the model is given a folder that really exists.
    std::filesystem::create_directories(added);
    coordinator.model().addFolder(added);
    EXPECT_EQ(empty->text(), QStringLiteral("Les nouveaux fichiers seront renommés ici."));
    EXPECT_FALSE(shown(child(menu.window, "addFolderButton")));
    EXPECT_FALSE(shown(child(menu.window, "pendingSection")));
    EXPECT_FALSE(shown(child(menu.window, "recentSection")));
    // Removing the one folder leads back to the first text, so the state follows the folders in
    // both directions.
    coordinator.model().removeFolder(coordinator.model().folders().folders().front()->id());
    EXPECT_EQ(empty->text(), QStringLiteral("Aucun dossier surveillé."));
}

TEST_F(MenuWindowTest, PendingSectionOffersIgnoreAllFromTwoProposals)
{
    auto& menu = open();
    const auto first = proposal("Scan_0001.pdf", "Facture EDF mars");
    const auto second = proposal("IMG_4821.jpg", "Ticket de caisse");
    struct Case {
        std::vector<PendingProposal> pending;
        bool sectionShown;
        bool ignoreAllShown;
    };
    // One window goes through the cases in turn, from one proposal to two to none, so rows and
    // sections have to disappear as well as appear. "Ignore all" needs at least two proposals.
    const Case cases[] = { { { first }, true, false }, { { first, second }, true, true }, { {}, false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pending.size());
        coordinator.model().seedPending(c.pending);
        EXPECT_EQ(shown(child(menu.window, "pendingSection")), c.sectionShown);
        EXPECT_EQ(shown(child(menu.window, "ignoreAllButton")), c.ignoreAllShown);
        // findChildren() also returns hidden widgets, so the count shows that the rows of earlier
        // proposals have left the window and are not just out of sight.
        const auto rows = menu.window.findChildren<ui::PendingRow*>("pendingRow");
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(c.pending.size()));
        for (std::size_t index = 0; index < c.pending.size(); ++index)
            EXPECT_NE(menu.window.pendingRow(c.pending[index].id()), nullptr);
        // No folder, record or batch is present in this test, so the empty state must be back
        // exactly when the proposals are gone.
        EXPECT_EQ(shown(child(menu.window, "emptyState")), c.pending.empty());
    }
}

TEST_F(MenuWindowTest, RecentSectionShowsTheFiveNewestOfTwelve)
{
    for (int index = 0; index < 12; ++index)
        record("fichier-" + std::to_string(index) + ".pdf", "done", 10 * index + 1);
    auto& menu = open();
    ASSERT_TRUE(shown(child(menu.window, "recentSection")));
    const auto rows = menu.window.findChildren<ui::RecordRow*>("recordRow");
    ASSERT_EQ(rows.size(), 5);
    std::vector<std::string> names;
    for (auto* row : child(menu.window, "recentSection")->findChildren<ui::ElidedLabel*>("recordName"))
        names.push_back(row->text().toStdString());
    EXPECT_EQ(names, (std::vector<std::string> { "fichier-0.pdf", "fichier-1.pdf", "fichier-2.pdf",
                         "fichier-3.pdf", "fichier-4.pdf" }));
    EXPECT_FALSE(shown(child(menu.window, "emptyState")));

    // A newer record pushes the oldest shown one out; the four others keep their rows.
    const std::vector<ui::RecordRow*> before
        = child<ui::RecentSection>(menu.window, "recentSection")->rows();
    record("le-plus-récent.pdf", "done", 0);
    EXPECT_EQ(menu.window.findChildren<ui::RecordRow*>("recordRow").size(), 5);
    const std::vector<ui::RecordRow*> after
        = child<ui::RecentSection>(menu.window, "recentSection")->rows();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after.front()->record()->newName(), "le-plus-récent.pdf");
    // Compares pointers, not names: rows 1 to 4 must be the very widgets that were rows 0 to 3.
    // Rebuilding the section at each save would show the same text and fail here.
    EXPECT_EQ(std::vector<ui::RecordRow*>(after.begin() + 1, after.end()),
        std::vector<ui::RecordRow*>(before.begin(), before.end() - 1));
    // Laid out in that order, newest first.
    QLayout* column = child(menu.window, "recentSection")->layout();
    for (std::size_t index = 1; index < after.size(); ++index)
        EXPECT_LT(column->indexOf(after[index - 1]), column->indexOf(after[index]));
}

TEST_F(MenuWindowTest, BatchRowTellsProgressThenProposalsWithTheirNumber)
{
    auto& menu = open();
    EXPECT_FALSE(shown(child(menu.window, "batchRow")));
    struct Case {
        std::int64_t total;
        std::int64_t analysed;
        int items;
        const char* text;
        const char* folder = "Téléchargements";
    };
    // While fewer files are analysed than the total, the row tells progress and the number of
    // items is left out: 12 of 40 with 4 items reads "12 / 40". Once both numbers are equal it
    // tells the proposals; 0 of 0 counts as finished. In French 0 and 1 both take the singular, so
    // the plural starts at 2.
    const Case cases[] = {
        { 40, 12, 4, "Analyse de « Téléchargements » : 12 / 40" },
        // A folder named like the text's placeholders keeps its name.
        { 40, 12, 4, "Analyse de « %2 sur %3 » : 12 / 40", "%2 sur %3" },
        { 40, 40, 3, "Fichiers existants : 3 propositions" },
        { 1, 1, 1, "Fichiers existants : 1 proposition" },
        { 0, 0, 0, "Fichiers existants : 0 proposition" },
        { 5, 5, 2, "Fichiers existants : 2 propositions" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new batch for each case takes the place of the last one, in the same window.
        auto batch = std::make_shared<Batch>(c.folder, coordinator.root(), false);
        batch->setTotal(c.total);
        for (int index = 0; index < c.items; ++index)
            batch->appendItem(BatchItem::make(proposal("f" + std::to_string(index) + ".pdf", "Titre").proposal, 0.6));
        batch->setAnalysed(c.analysed);
        coordinator.model().seedBatch(batch);
        auto* row = child<ui::BatchRow>(menu.window, "batchRow");
        EXPECT_TRUE(shown(row));
        EXPECT_EQ(row->text().toStdString(), c.text);
    }
    // The batch's own progress redraws the row.
    auto running = std::make_shared<Batch>("Bureau", coordinator.root(), false);
    running->setTotal(3);
    coordinator.model().seedBatch(running);
    // Set after the batch was handed to the model, and nothing else is touched. The row can read
    // "2 / 3" only if the window listens to the batch itself.
    running->setAnalysed(2);
    EXPECT_EQ(child<ui::BatchRow>(menu.window, "batchRow")->text(), QStringLiteral("Analyse de « Bureau » : 2 / 3"));

    QSignalSpy opened(&menu.window, &ui::MenuWindow::openWindowRequested);
    QTest::mouseClick(child<ui::BatchRow>(menu.window, "batchRow"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    // The first argument of the first signal: the name of the window asked for.
    EXPECT_EQ(opened.front().front().toString(), QStringLiteral("batch"));
}

TEST_F(MenuWindowTest, ClosingTheBannerClearsTheErrorAndANewErrorShowsItAgain)
{
    auto& menu = open();
    EXPECT_FALSE(shown(child(menu.window, "errorBanner")));
    coordinator.model().reportError("Renommage impossible : le fichier a disparu.");
    ASSERT_TRUE(shown(child(menu.window, "errorBanner")));
    EXPECT_EQ(child<ui::ErrorBanner>(menu.window, "errorBanner")->text(),
        QStringLiteral("Renommage impossible : le fichier a disparu."));

    QTest::mouseClick(child<QToolButton>(menu.window, "clearErrorButton"), Qt::LeftButton);
    // Closing clears the error in the model and does not merely hide the banner. A banner that was
    // just hidden would come back at the next update of the window.
    EXPECT_EQ(coordinator.model().lastError(), std::nullopt);
    EXPECT_FALSE(shown(child(menu.window, "errorBanner")));

    coordinator.model().reportError("Titre vide.");
    EXPECT_TRUE(shown(child(menu.window, "errorBanner")));
}

TEST_F(MenuWindowTest, LongErrorWrapsWithinTheFixedWidth)
{
    auto& menu = open();
    // The second word has no place to break and is far wider than the window, so it has to be cut
    // inside. A label that wraps only between words would widen the window or lose the end of the
    // text.
    coordinator.model().reportError(std::string(40, 'x') + " " + std::string(300, 'y'));
    menu.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu.window));
    EXPECT_EQ(menu.window.width(), ui::MenuWindow::fixedWidth);
    auto* text = child(menu.window, "errorText");
    // More than three lines high, which shows that the text really took the room it needs and was
    // not clipped to one line.
    EXPECT_GT(text->height(), 3 * text->fontMetrics().lineSpacing());
    auto* close = child(menu.window, "clearErrorButton");
    // The close button stays at the trailing edge, beside the first line.
    EXPECT_LE(close->geometry().top(), text->geometry().top() + text->fontMetrics().lineSpacing());
    EXPECT_GE(close->geometry().left(), text->geometry().right());
}

TEST_F(MenuWindowTest, RowsThatArriveWhileHiddenAreLaidOutAtTheFirstShow)
{
    coordinator.addFolder("Téléchargements");
    auto& menu = open();
    // Shown once and hidden again, so the later show is that of a window that has already been
    // laid out with no rows in it.
    menu.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu.window));
    menu.window.hide();
    // While the tray keeps it hidden, as files come in: one proposal, then a second one, one of
    // them with a name long enough to wrap, then a rename, each taken in by the window in its
    // own turn of the loop: rows measured only in those hidden turns open squashed.
    const auto first = proposal("Numérisation_du_2024-03-12_document_0001.pdf",
        "Attestation de domicile établie par la mairie pour le passeport");
    // After each change the loop gets its turn, as it would in the tray. Doing all three changes
    // at once would let a single layout at the end cover up rows measured too early.
    coordinator.model().seedPending({ first });
    letLayoutsSettle();
    coordinator.model().seedPending({ first, proposal("IMG_4821.jpg", "Ticket de caisse") });
    letLayoutsSettle();
    record("Relevé bancaire février.pdf", "done");
    letLayoutsSettle();
    menu.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu.window));
    // Checked twice: straight after the window appears, so that no squashed rows show in the first
    // moment, and after the loop has settled, so that a late layout does not spoil them.
    expectRowsAtTheirHeight(menu.window);
    letLayoutsSettle();
    expectRowsAtTheirHeight(menu.window);
}

TEST_F(MenuWindowTest, RowsThatArriveWhileShownAreLaidOutAtOnceAndTheWindowShrinksBack)
{
    auto& menu = open();
    menu.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu.window));
    const auto first = proposal("Scan_0001.pdf", "Facture EDF mars");
    coordinator.model().seedPending({ first, proposal("IMG_4821.jpg", "Ticket de caisse") });
    record("Relevé bancaire février.pdf", "done");
    // Before the loop is given time to settle: rows added to a window on display must have their
    // height at once, not after a visible jump.
    expectRowsAtTheirHeight(menu.window);
    letLayoutsSettle();
    expectRowsAtTheirHeight(menu.window);
    const int withTwo = menu.window.height();

    // Takes the second proposal away and keeps the first. The window has to give back that row's
    // height, which is compared with the one measured just above.
    coordinator.model().seedPending({ first });
    letLayoutsSettle();
    expectRowsAtTheirHeight(menu.window);
    EXPECT_LT(menu.window.height(), withTwo) << "no empty band where the row was";
}

TEST_F(MenuWindowTest, RelativeDatesAreToldAgainWhileShownAndOnlyThen)
{
    record("Relevé bancaire.pdf", "done", 0);
    auto& menu = open();
    const auto rows = menu.window.findChildren<ui::RecordRow*>("recordRow");
    ASSERT_EQ(rows.size(), 1);
    // The window's time is counted from the record's own date and stands still unless the test
    // moves it, so a slow machine cannot turn 38 seconds into 39.
    auto now = rows.front()->record()->date() + std::chrono::seconds(38);
    // The clock reads this variable by reference, so adding to it below is enough to let time pass
    // for the window.
    menu.window.setClock([&now] { return now; });
    auto* date = child<QLabel>(menu.window, "recordDate");
    auto* refresh = child<QTimer>(menu.window, "dateRefresh");
    EXPECT_EQ(date->text(), QStringLiteral("il y a 38 secondes"));
    EXPECT_FALSE(refresh->isActive()) << "nothing to refresh while hidden";

    menu.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu.window));
    ASSERT_TRUE(refresh->isActive());
    // A minute later, with nothing else happening, the open window says so by itself.
    now += std::chrono::seconds(60);
    // The window's time has jumped to 38 + 60 = 98 seconds, told in whole minutes as 1. The wait
    // itself is in real time, up to 20 seconds, for the timer to fire once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return date->text() == QStringLiteral("il y a 1 minute"); }, 20000))
        << date->text().toStdString();
    EXPECT_TRUE(refresh->isActive()) << "and goes on";

    // Hiding stops the timer, so a window kept in the tray does not wake up for dates nobody sees.
    // The two hours added next are told by the show itself, not by a tick.
    menu.window.hide();
    EXPECT_FALSE(refresh->isActive());
    now += std::chrono::hours(2);
    menu.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu.window));
    EXPECT_EQ(date->text(), QStringLiteral("il y a 2 heures")) << "told afresh as it opens";
}

TEST_F(MenuWindowTest, GuillemetsStayWithTheirWordsAtEveryWidth)
{
    auto& menu = open();
    coordinator.model().reportError("Renommage impossible : « Scan_20240312_0001.pdf » n'existe plus dans "
                                    "« Téléchargements ». Le fichier a peut-être été déplacé.");
    auto* text = child<ui::WrappingLabel>(menu.window, "errorText");
    // From the width of the longest quoted name on: a name wider than the line is cut anywhere.
    const int narrowest
        = text->fontMetrics().horizontalAdvance(QStringLiteral("«\u00A0Scan_20240312_0001.pdf\u00A0»")) + 1;
    int wrapped = 0;
    for (int width = narrowest; width <= 340; width += 3) {
        SCOPED_TRACE(width);
        const QStringList lines = text->lines(width);
        // Counts the widths at which the text took more than one line. If it were zero at the end,
        // the checks on line ends would have tested nothing.
        wrapped += static_cast<int>(lines.size()) > 1;
        for (const QString& line : lines) {
            EXPECT_FALSE(line.endsWith(QStringLiteral("«"))) << line.toStdString();
            EXPECT_FALSE(line.startsWith(QStringLiteral("»"))) << line.toStdString();
        }
        // Both kinds of space are left out of the comparison: breaking a line may drop a space,
        // and the label may hold a no-break space where the message had a plain one. All other
        // characters must come through in order.
        const auto letters = [](QString text) { return text.remove(QChar(' ')).remove(QChar(0x00A0)); };
        EXPECT_EQ(letters(lines.join(QString())), letters(text->text())) << "nothing lost";
    }
    EXPECT_GT(wrapped, 0);
}

TEST_F(MenuWindowTest, ItOpensWithTheFocusOnItselfSoAStrayKeyDoesNothing)
{
    auto& menu = open();
    const auto first = proposal("Scan_0001.pdf", "Facture EDF mars");
    coordinator.model().seedPending({ first, proposal("IMG_4821.jpg", "Ticket de caisse") });
    menu.window.show();
    menu.window.activateWindow();
    // Other programs on the display may take the activation: what is checked holds either way.
    std::ignore = QTest::qWaitForWindowActive(&menu.window);
    // This is the window's own focus widget, which is kept whether or not the window is active.
    // QApplication::focusWidget() would be null if the activation was refused.
    EXPECT_EQ(menu.window.focusWidget(), &menu.window);
    // The two keys that press a focused button. Were the focus on a button of the first row, one
    // of them would accept or ignore a proposal, and fewer than two would be left.
    for (const auto key : { Qt::Key_Space, Qt::Key_Return })
        QTest::keyClick(menu.window.focusWidget() ? menu.window.focusWidget() : &menu.window, key);
    EXPECT_EQ(coordinator.model().pending().size(), 2u);
}

TEST_F(MenuWindowTest, ThePauseSwitchStopsAndRestartsTheWatchers)
{
    // Waits until the watcher really runs. Without that, the check that it has stopped could pass
    // because it had not started yet.
    const auto watched = coordinator.addOnlyFolderAndWaitForItsWatcher("Bureau");
    ASSERT_TRUE(watched);
    auto& menu = open();
    auto* pause = child<QCheckBox>(menu.window, "pauseSwitch");

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(pause->isChecked());
    EXPECT_TRUE(coordinator.model().paused());
    // The pause is checked in the model and in the settings, so the switch changes what is stored
    // as well as the running state.
    EXPECT_TRUE(coordinator.settings().paused());
    // Stopping takes effect within the click, so it is checked at once. Starting again takes time,
    // which is why the last check waits, for 30 seconds at most.
    EXPECT_FALSE(coordinator.model().isWatching(watched->id()));

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_FALSE(pause->isChecked());
    EXPECT_FALSE(coordinator.settings().paused());
    EXPECT_TRUE(QTest::qWaitFor([&] { return coordinator.model().isWatching(watched->id()); }, 30000));
}

TEST_F(MenuWindowTest, FooterAsksForItsWindowsAndForQuitting)
{
    auto& menu = open();
    // The spies are in place before the first click, since a spy records only what is emitted
    // after it was made. The window just asks: it opens and quits nothing itself here, which lets
    // the test go on after the click on the quit button.
    QSignalSpy windows(&menu.window, &ui::MenuWindow::openWindowRequested);
    QSignalSpy settings(&menu.window, &ui::MenuWindow::openSettingsRequested);
    QSignalSpy quit(&menu.window, &ui::MenuWindow::quitRequested);
    QTest::mouseClick(child<QPushButton>(menu.window, "historyButton"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(menu.window, "settingsButton"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(menu.window, "quitButton"), Qt::LeftButton);
    // An ASSERT, because the next line reads the first signal and an empty list has none. Exactly
    // one also shows that the other two buttons did not ask for a window through this signal.
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.front().front().toString(), QStringLiteral("history"));
    EXPECT_EQ(settings.size(), 1);
    EXPECT_EQ(quit.size(), 1);
    EXPECT_EQ(child(menu.window, "settingsButton")->toolTip(), QStringLiteral("Réglages"));
    EXPECT_EQ(child(menu.window, "quitButton")->toolTip(), QStringLiteral("Quitter Lumaro"));
}

} // namespace
} // namespace lumaro::testing

// The application's scenes on a real coordinator: the tray form (a status-area watcher on
// the session bus) and the form without a tray, the welcome window at first launch, windows
// by identifier, the coordinator's request to edit a proposal, and revealing a file.
#include "ui/WindowFixture.h"

#include "platform/FileManager.h"
#include "ui/ApplicationSetup.h"
#include "ui/DesktopStandIns.h"
#include "ui/MenuWindow.h"
#include "ui/PendingRow.h"
#include "ui/Scenes.h"
#include "ui/TrayItem.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace lumaro::testing {
namespace {

// Upper limit for answers that travel over the session bus. The waits end as soon as the answer
// arrives, so a passing test does not take this long.
constexpr int busWaitMs = 20000;

// Builds the scenes on the coordinator's model with plain widgets in place of the identified
// windows. Tests get them from makeScenes and then choose whether to call start(), because several
// behaviours must work without it.
class ScenesTest : public WindowFixture {
protected:
    // A stand-in window for an identifier, counting how many were built.
    void registerStandIns(ui::Scenes& scenes)
    {
        // The factory copies the identifier pointer, since the loop variable is gone when a window
        // is built later; the literal it points to lives on.
        for (const auto* identifier : { "history", "batch", "onboarding", "settings" })
            scenes.windows().setFactory(QString::fromLatin1(identifier), [this, identifier] {
                // Tells a newly built window from one brought to the front again.
                ++built;
                auto* window = new QWidget;
                // The name lets a test find and count these windows among the application's
                // top-level widgets.
                window->setObjectName(QString::fromLatin1(identifier));
                return window;
            });
    }

    std::unique_ptr<ui::Scenes> makeScenes()
    {
        auto scenes = std::make_unique<ui::Scenes>(coordinator.model(), fileManager);
        // Must come before start(), which opens the welcome window at first launch and would
        // otherwise build the real one.
        registerStandIns(*scenes);
        return scenes;
    }

    // Filled only when the manager opens a folder by itself, so an empty list shows that this path
    // was not taken. Declared before the manager, whose callback writes here.
    std::vector<std::filesystem::path> openedFolders;
    FileManager fileManager { [this](const std::filesystem::path& folder) { openedFolders.push_back(folder); } };
    int built = 0;
};

// Qt decides once per process whether the desktop has a tray, and each test runs in a
// process of its own: this one starts the watcher before Qt first looks.
TEST_F(ScenesTest, WithATrayTheMenuWindowIsTheTrayItemsPanel)
{
    auto watcher = startStatusNotifierWatcher();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    auto scenes = makeScenes();
    scenes->start();
    ASSERT_NE(scenes->trayItem(), nullptr);
    EXPECT_TRUE(scenes->menuIsTrayPanel());
    EXPECT_FALSE(scenes->menuWindow().isVisible()) << "the tray icon opens it";
    EXPECT_NE(scenes->menuWindow().windowType(), Qt::Popup) << "a popup grabs keyboard and mouse";
    EXPECT_TRUE(scenes->menuWindow().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(scenes->trayItem()->icon().toolTip(), QStringLiteral("Lumaro"));
    // The icon registers with the watcher over the bus, so the list fills some time after start();
    // the macro keeps the event loop running until it does.
    QTRY_VERIFY_WITH_TIMEOUT(!watcher->service().registeredStatusNotifierItems().isEmpty(), busWaitMs);

    // Stands in for a click on the icon, which the test has no desktop panel to receive.
    emit scenes->trayItem()->icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(scenes->menuWindow().isVisible());
    EXPECT_EQ(scenes->menuWindow().width(), ui::MenuWindow::fixedWidth);
}

TEST_F(ScenesTest, TrayIconShowsPausedBeforePendingAndFollowsTheList)
{
    auto watcher = startStatusNotifierWatcher();
    auto scenes = makeScenes();
    ASSERT_NE(scenes->trayItem(), nullptr);
    // Refers into the scenes, so it must not be used after they are reset further down; the last
    // check asks the new scenes for their item.
    ui::TrayItem& tray = *scenes->trayItem();
    EXPECT_EQ(tray.state(), ui::TrayState::idle);
    coordinator.model().seedPending({ proposal("a.pdf", "A"), proposal("b.pdf", "B") });
    EXPECT_EQ(tray.state(), ui::TrayState::pending);
    coordinator.model().seedPending({});
    EXPECT_EQ(tray.state(), ui::TrayState::idle) << "the last proposal gone, nothing else needed";

    // Paused with two proposals waiting: the paused icon.
    scenes.reset();
    // The pause is set before the restart, so the coordinator comes up with it. The proposals are
    // seeded after the restart, so that both conditions hold when the new tray item first works
    // out its state.
    coordinator.settings().setPaused(true);
    coordinator.restart();
    coordinator.model().seedPending({ proposal("a.pdf", "A"), proposal("b.pdf", "B") });
    scenes = makeScenes();
    EXPECT_EQ(scenes->trayItem()->state(), ui::TrayState::paused);
}

// The rule is a static function of two flags, so it needs neither fixture nor tray.
TEST(TrayItemRuleTest, PausedBeatsPendingWhichBeatsIdle)
{
    struct Case {
        bool paused;
        bool pending;
        ui::TrayState state;
    };
    // All four combinations are listed. The last one, paused with proposals waiting, settles the
    // order: it gives paused, not pending.
    for (const auto& c : { Case { false, false, ui::TrayState::idle }, Case { false, true, ui::TrayState::pending },
             Case { true, false, ui::TrayState::paused }, Case { true, true, ui::TrayState::paused } }) {
        SCOPED_TRACE(std::to_string(c.paused) + std::to_string(c.pending));
        EXPECT_EQ(ui::TrayItem::stateFor(c.paused, c.pending), c.state);
    }
}

TEST_F(ScenesTest, WithoutATrayTheMenuWindowIsAnOrdinaryWindowShownAtStart)
{
    // No watcher is started in this test, so Qt finds no tray. The rest of the test makes sense
    // only then, hence ASSERT.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    // Keeps the welcome window from opening beside the menu window.
    coordinator.model().setOnboarded(true);
    auto scenes = makeScenes();
    scenes->start();
    EXPECT_EQ(scenes->trayItem(), nullptr);
    EXPECT_FALSE(scenes->menuIsTrayPanel());
    EXPECT_TRUE(scenes->menuWindow().isVisible());
    EXPECT_FALSE(scenes->menuWindow().windowFlags().testFlag(Qt::Popup));
    // Closing leaves the window object alive, so it can be shown again.
    scenes->menuWindow().close();
    // A second launch asks for it again.
    scenes->showMenuWindow();
    EXPECT_TRUE(scenes->menuWindow().isVisible());
}

TEST_F(ScenesTest, WelcomeWindowOpensByItselfUntilTheUserFinishedIt)
{
    {
        // The inner scope destroys the first scenes before the coordinator they were built on is
        // restarted.
        auto scenes = makeScenes();
        scenes->start();
        EXPECT_NE(scenes->windows().window(QStringLiteral("onboarding")), nullptr) << "first launch";
    }
    coordinator.model().setOnboarded(true);
    // The restart shows that the flag was stored, not just held in memory.
    coordinator.restart();
    auto scenes = makeScenes();
    scenes->start();
    // window() only looks up and gives null for a window that is not open, while open() builds it.
    // Using open() here would create what the check expects to be absent.
    EXPECT_EQ(scenes->windows().window(QStringLiteral("onboarding")), nullptr) << "later launches";
    // It can still be opened by its identifier.
    EXPECT_NE(scenes->windows().open(QStringLiteral("onboarding")), nullptr);
}

TEST_F(ScenesTest, OneWindowPerIdentifierBroughtToTheFront)
{
    auto scenes = makeScenes();
    auto& menu = scenes->menuWindow();
    for (const char* identifier : { "history", "batch" }) {
        SCOPED_TRACE(identifier);
        // Asked twice on purpose: the second request must find the first window.
        emit menu.openWindowRequested(QString::fromLatin1(identifier));
        emit menu.openWindowRequested(QString::fromLatin1(identifier));
        QWidget* window = scenes->windows().window(QString::fromLatin1(identifier));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        int sameIdentifier = 0;
        // Goes through the application's widgets rather than the scenes' own lookup, which returns
        // one window and could not show a duplicate. Each match adds 1 to the sum.
        for (QWidget* top : QApplication::topLevelWidgets())
            sameIdentifier += top->objectName() == QString::fromLatin1(identifier) && !top->isHidden();
        EXPECT_EQ(sameIdentifier, 1);
    }
    // The footer's button reaches the same window.
    QWidget* history = scenes->windows().window(QStringLiteral("history"));
    QTest::mouseClick(child(menu, "historyButton"), Qt::LeftButton);
    EXPECT_EQ(scenes->windows().window(QStringLiteral("history")), history);

    // Closed, it is built afresh at the next opening.
    scenes->windows().close(QStringLiteral("history"));
    // A closed window is deleted through a posted event, and no event loop is running here to
    // handle it. Without this line the old window could still be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(scenes->windows().window(QStringLiteral("history")), nullptr);
    // Drops the builds counted above, so the 1 expected below is the reopening alone.
    built = 0;
    scenes->windows().open(QStringLiteral("history"));
    EXPECT_EQ(built, 1);
}

TEST_F(ScenesTest, ClosingEveryWindowDoesNotQuit)
{
    // Sets up the behaviour being tested, so it has to come before any window closes.
    ui::configureApplication(*qApp);
    auto scenes = makeScenes();
    scenes->start();
    scenes->windows().open(QStringLiteral("history"));
    // Runs once exec() has started its loop. The further 200 ms leave time for a quit caused by
    // closing to take effect before the loop is ended with 7.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            top->close();
        // Had closing quit, the loop would have ended with 0 before this.
        QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    });
    EXPECT_EQ(QApplication::exec(), 7);
}

TEST_F(ScenesTest, EditRequestShowsTheProposalsRowInEditModeWithItsFieldFocused)
{
    const auto first = proposal("Scan_0001.pdf", "Facture EDF");
    const auto second = proposal("IMG_4821.jpg", "Ticket de caisse");
    coordinator.model().seedPending({ first, second });
    auto scenes = makeScenes();
    // start() was not called: the request itself has to show the window and put the row in edit
    // mode.
    scenes->showEditing(second.id());
    ui::MenuWindow& menu = scenes->menuWindow();
    EXPECT_TRUE(menu.isVisible());
    ui::PendingRow* row = menu.pendingRow(second.id());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->editing());
    // The request goes to one row by id; the other proposal's row stays as it was.
    EXPECT_FALSE(menu.pendingRow(first.id())->editing());
    auto* field = child<QLineEdit>(*row, "titleField");
    EXPECT_EQ(field->text(), QStringLiteral("Ticket de caisse"));
    EXPECT_EQ(menu.focusWidget(), field);

    // A proposal no longer pending: the window shows, no row edits.
    scenes->showEditing(Uuid::random());
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(ScenesTest, RevealAsksTheFileManagerForTheOneFile)
{
    auto files = startFileManager();
    // The spaces and the accented letter have to be encoded in a URI, so the name also tests the
    // way there and back.
    const auto item = proposal("Scan 0001 été.pdf", "Facture");
    coordinator.model().seedPending({ item });
    auto scenes = makeScenes();
    QSignalSpy revealed(&fileManager, &FileManager::revealed);
    child<QAction>(*scenes->menuWindow().pendingRow(item.id()), "revealAction")->trigger();
    ASSERT_TRUE(revealed.wait(busWaitMs));
    EXPECT_TRUE(revealed.front().front().toBool());
    // One call with one URI: the file itself is named, not its folder or its neighbours.
    ASSERT_EQ(files->service().shown().size(), 1);
    const QStringList uris = files->service().shown().front();
    ASSERT_EQ(uris.size(), 1);
    EXPECT_EQ(QUrl(uris.front()).toLocalFile().toStdString(), item.proposal.url.string());
    EXPECT_TRUE(openedFolders.empty());
}

TEST_F(ScenesTest, RevealWithoutAFileManagerOpensTheFolder)
{
    const auto done = record("Facture EDF.pdf", "done");
    auto scenes = makeScenes();
    QSignalSpy revealed(&fileManager, &FileManager::revealed);
    // No proposal is seeded, so the action found by name belongs to the record.
    child<QAction>(scenes->menuWindow(), "revealAction")->trigger();
    ASSERT_TRUE(revealed.wait(busWaitMs));
    // No file manager is on the bus. The signal still comes, with false, so the caller hears the
    // outcome in both cases.
    EXPECT_FALSE(revealed.front().front().toBool());
    ASSERT_EQ(openedFolders.size(), 1u);
    // The fallback receives the folder that holds the file, not the file's own path.
    EXPECT_EQ(openedFolders.front(), done->url().parent_path());
}

} // namespace
} // namespace lumaro::testing

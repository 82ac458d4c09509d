// The tray form of the application on a real coordinator, with a status-area watcher on the
// test's session bus as a panel would have: the menu the item exports and what its entries
// do, and the menu window as the item's panel, which grabs nothing, opens against the
// panel's corner and goes when the user turns to another window.
#include "ui/WindowFixture.h"

#include "platform/FileManager.h"
#include "ui/DesktopStandIns.h"
#include "ui/MenuWindow.h"
#include "ui/PanelMenuClient.h"
#include "ui/Scenes.h"
#include "ui/TrayItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>

namespace lumaro::testing {
namespace {

constexpr int busWaitMs = 20000;

// Qt decides once per process whether the desktop has a tray, and each test runs in a
// process of its own: the watcher starts before Qt first looks.
class TrayTest : public WindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
        coordinator.model().setOnboarded(true);
        scenes = std::make_unique<ui::Scenes>(coordinator.model(), fileManager);
        for (const auto* identifier : { "history", "batch", "onboarding", "settings" })
            scenes->windows().setFactory(QString::fromLatin1(identifier), [identifier] {
                auto* window = new QWidget;
                window->setObjectName(QString::fromLatin1(identifier));
                return window;
            });
        scenes->start();
        ASSERT_NE(scenes->trayItem(), nullptr);
        ASSERT_TRUE(scenes->menuIsTrayPanel());
    }

    // The item as the watcher was given it, once it registered.
    [[nodiscard]] QString registeredItem() const
    {
        const auto& service = watcher->service();
        if (!QTest::qWaitFor([&] { return !service.registeredStatusNotifierItems().isEmpty(); }, busWaitMs))
            return {};
        return service.registeredStatusNotifierItems().front();
    }

    [[nodiscard]] QWidget* shownWindow(const char* identifier)
    {
        QWidget* window = scenes->windows().window(QString::fromLatin1(identifier));
        return window && window->isVisible() ? window : nullptr;
    }

    std::unique_ptr<StandIn<StatusNotifierWatcherService>> watcher = startStatusNotifierWatcher();
    FileManager fileManager { [](const std::filesystem::path&) {} };
    std::unique_ptr<ui::Scenes> scenes;
};

std::vector<PanelMenuEntry> withoutSeparators(const std::vector<PanelMenuEntry>& entries)
{
    std::vector<PanelMenuEntry> kept;
    std::ranges::copy_if(
        entries, std::back_inserter(kept), [](const PanelMenuEntry& entry) { return !entry.separator; });
    return kept;
}

TEST_F(TrayTest, ThePanelShowsOurMenuInOrderAndItsEntriesDoTheCommands)
{
    PanelMenuClient panel(registeredItem());
    const auto path = panel.menuPath();
    ASSERT_TRUE(path.has_value());
    EXPECT_NE(*path, QStringLiteral("/NO_DBUSMENU")) << "the panel would show a menu of its own";
    // The left click stays the item's own: the panel sends it, and it opens the menu window.
    const auto itemIsMenu = panel.itemProperty(QStringLiteral("ItemIsMenu"));
    EXPECT_FALSE(itemIsMenu && itemIsMenu->toBool()) << "the panel would show the menu on a left click";
    const auto entries = panel.entries();
    ASSERT_TRUE(entries.has_value());
    const auto shown = withoutSeparators(*entries);
    QStringList labels;
    for (const auto& entry : shown)
        labels << entry.label;
    ASSERT_EQ(labels,
        QStringList({ QStringLiteral("Lumaro"), QStringLiteral("Pause"), QStringLiteral("Historique"),
            QStringLiteral("Réglages"), QStringLiteral("Quitter Lumaro") }));
    for (const auto& entry : shown) {
        EXPECT_TRUE(entry.enabled) << entry.label.toStdString();
        EXPECT_EQ(entry.checkable, entry.label == QLatin1String("Pause")) << entry.label.toStdString();
    }
    EXPECT_FALSE(shown[1].checked);

    ui::MenuWindow& menu = scenes->menuWindow();
    ASSERT_FALSE(menu.isVisible());
    ASSERT_TRUE(panel.click(shown[0].id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, busWaitMs))
        << "the first entry opens the window";

    ASSERT_TRUE(panel.click(shown[1].id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return coordinator.model().paused(); }, busWaitMs));
    const auto afterPause = panel.entries();
    ASSERT_TRUE(afterPause.has_value());
    EXPECT_TRUE(withoutSeparators(*afterPause)[1].checked) << "the mark follows the coordinator";
    // Resumed elsewhere (the menu window's switch): the entry's mark follows too.
    coordinator.model().setPaused(false);
    const auto afterResume = panel.entries();
    ASSERT_TRUE(afterResume.has_value());
    EXPECT_FALSE(withoutSeparators(*afterResume)[1].checked);

    ASSERT_TRUE(panel.click(shown[2].id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWindow("history") != nullptr; }, busWaitMs));
    EXPECT_FALSE(menu.isVisible()) << "a window opened from the tray replaces its panel";
    ASSERT_TRUE(panel.click(shown[3].id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWindow("settings") != nullptr; }, busWaitMs));

    QSignalSpy quits(scenes.get(), &ui::Scenes::quitRequested);
    ASSERT_TRUE(panel.click(shown[4].id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits.size() == 1; }, busWaitMs));
}

TEST_F(TrayTest, AContextClickTheHostSendsOpensTheMenuWindow)
{
    emit scenes->trayItem()->icon().activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(scenes->menuWindow().isVisible());
}

// Whether another client of the display can take the keyboard and the pointer now, as a
// notification daemon's menu does when it opens.
struct Grabs {
    bool keyboard = false;
    bool pointer = false;
};

Grabs grabsByAnotherProgram()
{
    Grabs grabs;
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(other)) {
        xcb_disconnect(other);
        return grabs;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    if (auto* reply = xcb_grab_keyboard_reply(other,
            xcb_grab_keyboard(other, 1, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr)) {
        grabs.keyboard = reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    if (auto* reply = xcb_grab_pointer_reply(other,
            xcb_grab_pointer(other, 1, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr)) {
        grabs.pointer = reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(other, XCB_CURRENT_TIME);
    xcb_disconnect(other);
    return grabs;
}

TEST_F(TrayTest, TheOpenMenuWindowLeavesKeyboardAndPointerToOtherProgramsAndGoesWhenLeft)
{
    ui::MenuWindow& menu = scenes->menuWindow();
    scenes->showMenuWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    EXPECT_TRUE(menu.windowFlags().testFlag(Qt::FramelessWindowHint));
    const Grabs grabs = grabsByAnotherProgram();
    EXPECT_TRUE(grabs.keyboard) << "another program could not take the keyboard";
    EXPECT_TRUE(grabs.pointer) << "another program could not take the pointer";

    // The user turns to another window: the panel goes, as a popup would.
    QWidget other;
    other.setObjectName(QStringLiteral("otherWindow"));
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, busWaitMs));

    // Opened again, it is back.
    scenes->showMenuWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&menu));
}

// A display with no panel reserving room: the corner where a top panel's status area would
// be, whatever the pointer's place, as when a notification or a second start asks for it.
TEST_F(TrayTest, WithoutTheItemsGeometryTheWindowOpensInThePanelsCornerNotAtThePointer)
{
    ASSERT_TRUE(scenes->trayItem()->geometry().isEmpty()) << "a StatusNotifierItem host never tells";
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QCursor::setPos(screen->geometry().center());
    scenes->showMenuWindow();
    ui::MenuWindow& menu = scenes->menuWindow();
    const QRect area = screen->availableGeometry();
    EXPECT_EQ(menu.pos(), QPoint(area.right() + 1 - menu.width(), area.top()));
}

} // namespace
} // namespace lumaro::testing

// Where the menu window opens for each panel layout: against the tray item when its place is
// known, else in the corner of the panel's edge, always inside the available area.
#include "ui/MenuPlacement.h"

#include <gtest/gtest.h>

namespace lumaro::ui {
namespace {

TEST(MenuPlacementTest, AgainstTheItemElseInThePanelsCornerAndAlwaysInsideTheArea)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize window(360, 400);
    // A null rectangle stands for a tray item whose place is not known.
    const QRect unknown;
    // The edge of the panel is not given: it follows from how the available area falls short of
    // the screen. With available (0, 24, 1920, 1008) on 1080 rows, 24 are taken at the top and 48
    // at the bottom, so the bottom wins and the window's top is 24 + 1008 - 400 = 632.
    const struct {
        const char* name;
        QRect item;
        QRect screen;
        QRect available;
        QSize window;
        QPoint expected;
    } cases[] = {
        { "top panel: under the item, centred on it", QRect(1200, 2, 24, 24), screen,
            QRect(0, 28, 1920, 1052), window, QPoint(1032, 28) },
        { "top panel, item at the far end: kept on the screen", QRect(1894, 2, 24, 24), screen,
            QRect(0, 28, 1920, 1052), window, QPoint(1560, 28) },
        { "bottom panel: above the item", QRect(1200, 1054, 24, 24), screen, QRect(0, 0, 1920, 1052), window,
            QPoint(1032, 652) },
        { "left panel: beside the item, kept above the bottom", QRect(12, 900, 24, 24), screen,
            QRect(48, 0, 1872, 1080), window, QPoint(48, 680) },
        { "right panel: beside the item", QRect(1884, 100, 24, 24), screen, QRect(0, 0, 1872, 1080), window,
            QPoint(1512, 100) },
        { "unknown item, top panel: its right end", unknown, screen, QRect(0, 28, 1920, 1052), window,
            QPoint(1560, 28) },
        { "unknown item, bottom panel: its right end", unknown, screen, QRect(0, 0, 1920, 1052), window,
            QPoint(1560, 652) },
        { "unknown item, left panel: its bottom end", unknown, screen, QRect(48, 0, 1872, 1080), window,
            QPoint(48, 680) },
        { "unknown item, right panel: its bottom end", unknown, screen, QRect(0, 0, 1872, 1080), window,
            QPoint(1512, 680) },
        { "unknown item, panels on two edges: the wider one", unknown, screen, QRect(0, 24, 1920, 1008),
            window, QPoint(1560, 632) },
        { "no panel reserving room: the top right corner", unknown, screen, screen, window, QPoint(1560, 0) },
        { "an empty item is an unknown one", QRect(900, 500, 0, 0), screen, QRect(0, 0, 1920, 1052), window,
            QPoint(1560, 652) },
        { "an item on another screen is an unknown one", QRect(3000, 2, 24, 24), screen,
            QRect(0, 28, 1920, 1052), window, QPoint(1560, 28) },
        { "a second screen beside the first", unknown, QRect(1920, 0, 1280, 800), QRect(1920, 0, 1280, 772),
            window, QPoint(2840, 372) },
        { "a window taller than the area keeps its top in it", unknown, screen, QRect(0, 28, 1920, 1052),
            QSize(360, 1200), QPoint(1560, 28) },
    };
    // Centring gives 1200 + 12 - 180 = 1032 for the first item. For the one at 1894 it would give
    // 1726, which is held back to 1920 - 360 = 1560. A window 1200 high would start at 28 + 1052 -
    // 1200 = -120, so its top is put at 28 instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = MenuPlacement::topLeft(c.item, c.screen, c.available, c.window);
        // The two coordinates are compared apart, so a failure says which direction is wrong.
        EXPECT_EQ(at.x(), c.expected.x());
        EXPECT_EQ(at.y(), c.expected.y());
    }
}

} // namespace
} // namespace lumaro::ui

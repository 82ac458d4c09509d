// Where the menu window opens: against the tray item when the tray tells where the item is,
// else in the corner of the screen where the panel sits, and always inside the screen's
// available area. Never at the pointer, which may be anywhere when the window is asked for
// by a notification or a second start. Pure functions of the geometries, so that every
// panel layout can be checked without a panel.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumaro::ui::MenuPlacement {

enum class Edge { top, bottom, left, right };

// The screen edge a panel takes: the side of the screen that the available area leaves out
// (the widest one when several are), the top when none is.
[[nodiscard]] Edge panelEdge(const QRect& screen, const QRect& available);

// The top-left corner for a window of that size. An empty or invalid tray geometry means
// the tray did not tell (a StatusNotifierItem host never does).
[[nodiscard]] QPoint topLeft(
    const QRect& trayItem, const QRect& screen, const QRect& available, const QSize& window);

} // namespace lumaro::ui::MenuPlacement

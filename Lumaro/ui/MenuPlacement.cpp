#include "ui/MenuPlacement.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lumaro::ui::MenuPlacement {

namespace {

// Kept inside the area; a window larger than the area keeps its top-left corner in it.
QPoint clamped(QPoint at, const QRect& area, const QSize& window)
{
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - window.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - window.height())));
    return at;
}

// The screen edge nearest the item: the panel that holds it runs along that edge.
Edge nearestEdge(const QRect& item, const QRect& screen)
{
    const QPoint centre = item.center();
    const std::array<std::pair<int, Edge>, 4> distances { {
        { centre.y() - screen.top(), Edge::top },
        { screen.bottom() - centre.y(), Edge::bottom },
        { centre.x() - screen.left(), Edge::left },
        { screen.right() - centre.x(), Edge::right },
    } };
    return std::ranges::min(distances, {}, &std::pair<int, Edge>::first).second;
}

// Beside the item, on the side away from its panel.
QPoint besideItem(const QRect& item, Edge edge, const QSize& window)
{
    const int centred = item.left() + (item.width() - window.width()) / 2;
    switch (edge) {
    case Edge::top:
        return { centred, item.bottom() + 1 };
    case Edge::bottom:
        return { centred, item.top() - window.height() };
    case Edge::left:
        return { item.right() + 1, item.top() };
    case Edge::right:
        break;
    }
    return { item.left() - window.width(), item.top() };
}

// The end of the panel where status areas sit: the right end of a horizontal panel, the
// bottom end of a vertical one.
QPoint inCorner(const QRect& area, Edge edge, const QSize& window)
{
    const int right = area.right() + 1 - window.width();
    const int bottom = area.bottom() + 1 - window.height();
    switch (edge) {
    case Edge::top:
        return { right, area.top() };
    case Edge::left:
        return { area.left(), bottom };
    case Edge::bottom:
    case Edge::right:
        break;
    }
    return { right, bottom };
}

} // namespace

Edge panelEdge(const QRect& screen, const QRect& available)
{
    if (!available.isValid() || !screen.contains(available))
        return Edge::top;
    const std::array<std::pair<int, Edge>, 4> insets { {
        { available.top() - screen.top(), Edge::top },
        { screen.bottom() - available.bottom(), Edge::bottom },
        { available.left() - screen.left(), Edge::left },
        { screen.right() - available.right(), Edge::right },
    } };
    // The first of the widest, so that no inset at all reads as the top.
    const auto widest = std::ranges::max_element(insets, {}, &std::pair<int, Edge>::first);
    return widest->first > 0 ? widest->second : Edge::top;
}

QPoint topLeft(const QRect& trayItem, const QRect& screen, const QRect& available, const QSize& window)
{
    const QRect area = available.isValid() && !available.isEmpty() ? available : screen;
    if (trayItem.isValid() && !trayItem.isEmpty() && screen.intersects(trayItem))
        return clamped(besideItem(trayItem, nearestEdge(trayItem, screen), window), area, window);
    return clamped(inCorner(area, panelEdge(screen, available), window), area, window);
}

} // namespace lumaro::ui::MenuPlacement

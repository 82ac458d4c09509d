// The tray's icons read on light and on dark panels alike: the outline of each, at the sizes
// panels draw them, stands out from both a light and a dark panel by 3:1 or more.
#include "ui/Icons.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace lumaro::ui {
namespace {

double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The opaque pixels at the edge of the icon's shape, where it meets the panel: those beside a
// mostly transparent pixel.
std::vector<QColor> outline(const QImage& image)
{
    std::vector<QColor> edge;
    const auto alpha = [&](int x, int y) {
        return x < 0 || y < 0 || x >= image.width() || y >= image.height() ? 0 : qAlpha(image.pixel(x, y));
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (alpha(x, y) < 242)
                continue;
            bool meetsPanel = false;
            for (int dy = -1; dy <= 1 && !meetsPanel; ++dy)
                for (int dx = -1; dx <= 1 && !meetsPanel; ++dx)
                    meetsPanel = alpha(x + dx, y + dy) < 128;
            if (meetsPanel)
                edge.push_back(QColor::fromRgba(image.pixel(x, y)));
        }
    return edge;
}

TEST(TrayIconTest, EveryIconStandsOutFromALightAndADarkPanel)
{
    const QColor panels[] = { QColor(0xf0, 0xf0, 0xf0), QColor(0x30, 0x30, 0x30), Qt::white, Qt::black };
    for (const TrayState state : { TrayState::idle, TrayState::pending, TrayState::paused })
        for (const int size : { 16, 22, 32 }) {
            SCOPED_TRACE(
                "state " + std::to_string(static_cast<int>(state)) + ", " + std::to_string(size) + " px");
            const QImage image
                = Icons::trayIcon(state).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.width(), size);
            const auto edge = outline(image);
            ASSERT_FALSE(edge.empty()) << "no opaque shape";
            for (const QColor& panel : panels) {
                double weakest = 21.0;
                for (const QColor& colour : edge)
                    weakest = std::min(weakest, contrast(colour, panel));
                EXPECT_GE(weakest, 3.0) << "against " << panel.name().toStdString();
            }
        }
}

} // namespace
} // namespace lumaro::ui

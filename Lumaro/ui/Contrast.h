// How well a text colour reads on its ground, by the contrast ratio of the Web Content
// Accessibility Guidelines (1 for equal colours, 21 for black on white), and a text colour
// moved toward a stronger one until it reaches the ratio asked for.
#pragma once

#include <QColor>

namespace lumaro::ui::Contrast {

// Body text reads at 4.5:1 and more.
inline constexpr double textMinimum = 4.5;

// The ratio of two colours as drawn, their alpha ignored.
[[nodiscard]] double ratio(const QColor& first, const QColor& second);
// colour painted over an opaque ground, its alpha blended in: the opaque colour one sees.
[[nodiscard]] QColor over(const QColor& colour, const QColor& ground);
// text as painted on ground, moved toward strong (the palette's own text colour) by the least
// that reaches minimum; opaque. Unchanged when it reads already; strong when nothing less does.
[[nodiscard]] QColor readable(
    const QColor& text, const QColor& strong, const QColor& ground, double minimum = textMinimum);

} // namespace lumaro::ui::Contrast

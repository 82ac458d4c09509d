// Fonts and colours by role, from the application's font and palette: headline is bold,
// callout one point smaller, caption two, caption 2 three; secondary is the palette's
// placeholder colour, raised where needed to stay readable; tertiary the placeholder at 60 %
// opacity, quaternary at 30 %, accent the highlight colour. Status colours (green, orange,
// red) are fixed hues that read on light and dark palettes alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace lumaro::ui::Styles {

enum class FontRole { body, headline, callout, caption, caption2 };
enum class ColourRole { primary, secondary, tertiary, quaternary, accent, green, orange, red };

[[nodiscard]] QFont font(FontRole role);
// Secondary text reaches Contrast::textMinimum on the window, on lists and on cards.
[[nodiscard]] QColor colour(ColourRole role, const QPalette& palette);
// The opaque fill of a card drawn on the window: the quaternary colour at half its opacity.
[[nodiscard]] QColor cardFill(const QPalette& palette);
// Sets the widget's font and, unless primary, its text colour.
void apply(QWidget& widget, FontRole font, ColourRole colour = ColourRole::primary);

} // namespace lumaro::ui::Styles

// Fonts and colours by role, from the application's font and palette: headline is bold,
// callout one point smaller, caption two, caption 2 three; secondary is the palette's
// placeholder colour, tertiary the same at 60 % opacity, quaternary at 30 %, accent the
// highlight colour. Status colours (green, orange, red) are fixed hues that read on light and
// dark palettes alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace lumaro::ui::Styles {

enum class FontRole { body, headline, callout, caption, caption2 };
enum class ColourRole { primary, secondary, tertiary, quaternary, accent, green, orange, red };

[[nodiscard]] QFont font(FontRole role);
[[nodiscard]] QColor colour(ColourRole role, const QPalette& palette);
// Sets the widget's font and, unless primary, its text colour.
void apply(QWidget& widget, FontRole font, ColourRole colour = ColourRole::primary);

} // namespace lumaro::ui::Styles

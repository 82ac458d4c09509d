// Fonts and colours by role, from the application's font and palette: headline is bold,
// callout one point smaller, caption two, caption 2 three; secondary is the palette's
// placeholder colour, raised where needed to stay readable; tertiary the placeholder at 60 %
// opacity, quaternary at 30 %, accent the highlight colour. Status colours (green, orange,
// red) are fixed hues that read on light and dark palettes alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <initializer_list>

class QWidget;

namespace lumaro::ui::Styles {

enum class FontRole { body, headline, callout, caption, caption2 };
enum class ColourRole { primary, secondary, tertiary, quaternary, accent, green, orange, red };

// The least contrast text keeps against what it is drawn on, as the accessibility guidelines
// ask of text of ordinary size.
inline constexpr double minimumTextContrast = 4.5;

[[nodiscard]] QFont font(FontRole role);
// Secondary text reaches minimumTextContrast on the window, on lists and on cards.
[[nodiscard]] QColor colour(ColourRole role, const QPalette& palette);
// The opaque colour seen where top, with its opacity, is drawn over bottom.
[[nodiscard]] QColor over(const QColor& top, const QColor& bottom);
// The opaque fill of a card drawn on the window: the quaternary colour at half its opacity.
[[nodiscard]] QColor cardFill(const QPalette& palette);
// The contrast ratio of two colours, from 1 (the same) to 21 (black on white); a translucent
// foreground counts as it shows over the background.
[[nodiscard]] double contrast(const QColor& foreground, const QColor& background);
// text, moved towards `towards` only as far as needed to reach minimumTextContrast on each of
// the backgrounds; `towards` itself when even that does not reach it.
[[nodiscard]] QColor readable(
    const QColor& text, const QColor& towards, std::initializer_list<QColor> backgrounds);
// Sets the widget's font and, unless primary, its text colour.
void apply(QWidget& widget, FontRole font, ColourRole colour = ColourRole::primary);

} // namespace lumaro::ui::Styles

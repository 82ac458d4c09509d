#include "ui/Styles.h"

#include "ui/Contrast.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <array>

namespace lumaro::ui::Styles {

namespace {

// What secondary text is drawn on: the window, lists (plain and alternate rows) and cards.
std::array<QColor, 4> grounds(const QPalette& palette)
{
    return { palette.color(QPalette::Window), palette.color(QPalette::Base),
        palette.color(QPalette::AlternateBase), cardFill(palette) };
}

double leastRatio(const QColor& text, const QPalette& palette)
{
    double least = 21;
    for (const QColor& ground : grounds(palette))
        least = std::min(least, Contrast::ratio(text, ground));
    return least;
}

// text moved towards strong only as far as it takes to read on each ground in turn; raised
// for one ground, it may need more for one met before, so twice round.
QColor raisedTowards(const QColor& text, const QColor& strong, const QPalette& palette)
{
    QColor raised = text;
    for (int round = 0; round < 2; ++round)
        for (const QColor& ground : grounds(palette))
            raised = Contrast::readable(raised, strong, ground);
    return raised;
}

QColor secondaryText(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor text = raisedTowards(Contrast::over(palette.color(QPalette::PlaceholderText), window),
        Contrast::over(palette.color(QPalette::WindowText), window), palette);
    if (leastRatio(text, palette) >= Contrast::textMinimum)
        return text;
    // A theme whose own text does not reach it on every ground: towards black or white.
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return raisedTowards(
        text, leastRatio(black, palette) >= leastRatio(white, palette) ? black : white, palette);
}

} // namespace

QFont font(FontRole role)
{
    QFont out = QApplication::font();
    const qreal size = out.pointSizeF() > 0 ? out.pointSizeF() : 10;
    switch (role) {
    case FontRole::body:
        break;
    case FontRole::headline:
        out.setBold(true);
        break;
    case FontRole::callout:
        out.setPointSizeF(size - 1);
        break;
    case FontRole::caption:
        out.setPointSizeF(size - 2);
        break;
    case FontRole::caption2:
        out.setPointSizeF(size - 3);
        break;
    }
    return out;
}

QColor cardFill(const QPalette& palette)
{
    QColor fill = colour(ColourRole::quaternary, palette);
    fill.setAlphaF(fill.alphaF() * 0.5f);
    return Contrast::over(fill, palette.color(QPalette::Window));
}

QColor colour(ColourRole role, const QPalette& palette)
{
    QColor placeholder = palette.color(QPalette::PlaceholderText);
    switch (role) {
    case ColourRole::primary:
        return palette.color(QPalette::WindowText);
    case ColourRole::secondary: {
        // Asked for at every drawing of some lists: worked out once per palette.
        static qint64 cachedKey = -1;
        static QColor cached;
        if (palette.cacheKey() != cachedKey) {
            cached = secondaryText(palette);
            cachedKey = palette.cacheKey();
        }
        return cached;
    }
    case ColourRole::tertiary:
        placeholder.setAlphaF(0.6f);
        return placeholder;
    case ColourRole::quaternary:
        placeholder.setAlphaF(0.3f);
        return placeholder;
    case ColourRole::accent:
        return palette.color(QPalette::Highlight);
    case ColourRole::green:
        return QColor(0x2e, 0xa0, 0x43);
    case ColourRole::orange:
        return QColor(0xf0, 0x8a, 0x00);
    case ColourRole::red:
        return QColor(0xd7, 0x30, 0x27);
    }
    return placeholder;
}

void apply(QWidget& widget, FontRole fontRole, ColourRole colourRole)
{
    widget.setFont(font(fontRole));
    if (colourRole == ColourRole::primary)
        return;
    QPalette palette = widget.palette();
    const QColor text = colour(colourRole, palette);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    widget.setPalette(palette);
}

} // namespace lumaro::ui::Styles

#include "ui/Styles.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lumaro::ui::Styles {

namespace {

QColor mix(const QColor& from, const QColor& to, float share)
{
    const auto blend = [share](float start, float end) { return start + (end - start) * share; };
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
        blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

double linear(float channel)
{
    return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

double leastContrast(const QColor& text, std::initializer_list<QColor> backgrounds)
{
    double least = 21;
    for (const QColor& background : backgrounds)
        least = std::min(least, contrast(text, background));
    return least;
}

QColor secondaryText(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const std::initializer_list<QColor> grounds { window, palette.color(QPalette::Base),
        palette.color(QPalette::AlternateBase), cardFill(palette) };
    QColor text = readable(over(palette.color(QPalette::PlaceholderText), window),
        over(palette.color(QPalette::WindowText), window), grounds);
    if (leastContrast(text, grounds) >= minimumTextContrast)
        return text;
    // A theme whose own text does not reach it on every ground: towards black or white.
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return readable(
        text, leastContrast(black, grounds) >= leastContrast(white, grounds) ? black : white, grounds);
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

QColor over(const QColor& top, const QColor& bottom)
{
    const float alpha = top.alphaF();
    const auto blend = [alpha](float upper, float lower) { return upper * alpha + lower * (1 - alpha); };
    return QColor::fromRgbF(blend(top.redF(), bottom.redF()), blend(top.greenF(), bottom.greenF()),
        blend(top.blueF(), bottom.blueF()));
}

double contrast(const QColor& foreground, const QColor& background)
{
    QColor ground = background;
    ground.setAlphaF(1);
    const double first = luminance(over(foreground, ground)) + 0.05;
    const double second = luminance(ground) + 0.05;
    return std::max(first, second) / std::min(first, second);
}

QColor readable(const QColor& text, const QColor& towards, std::initializer_list<QColor> backgrounds)
{
    constexpr int steps = 32;
    for (int step = 0; step <= steps; ++step) {
        const QColor candidate = mix(text, towards, static_cast<float>(step) / steps);
        if (leastContrast(candidate, backgrounds) >= minimumTextContrast)
            return candidate;
    }
    return towards;
}

QColor cardFill(const QPalette& palette)
{
    QColor fill = colour(ColourRole::quaternary, palette);
    fill.setAlphaF(fill.alphaF() * 0.5f);
    return over(fill, palette.color(QPalette::Window));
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

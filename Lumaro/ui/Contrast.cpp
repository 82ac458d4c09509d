/*
 * Measures contrast from the luminance of two colours and strengthens a text colour step by step
 * until it reads on its ground. Since the ratio ignores alpha, colours are first flattened onto
 * the ground they are drawn on.
 */
#include "ui/Contrast.h"

#include <algorithm>
#include <cmath>

namespace lumaro::ui::Contrast {

namespace {

    double linear(double channel)
    {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    }

    double luminance(const QColor& colour)
    {
        const QColor rgb = colour.toRgb();
        return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
    }

    // Share 0 gives from, 1 gives to; alpha is not carried over, so the result is opaque.
    QColor mix(const QColor& from, const QColor& to, double share)
    {
        const auto channel = [share](double a, double b) { return a + (b - a) * share; };
        return QColor::fromRgbF(float(channel(from.redF(), to.redF())),
            float(channel(from.greenF(), to.greenF())), float(channel(from.blueF(), to.blueF())));
    }

} // namespace

double ratio(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor over(const QColor& colour, const QColor& ground)
{
    const QColor rgb = colour.toRgb();
    // The alpha serves as the share: black at 0.5 over white gives 0.5 in each channel.
    return mix(ground.toRgb(), rgb, rgb.alphaF());
}

QColor readable(const QColor& text, const QColor& strong, const QColor& ground, double minimum)
{
    const QColor drawn = over(text, ground);
    const QColor target = over(strong, ground);
    // Twentieths are finer than the eye tells apart and keep the search short.
    for (int step = 0; step <= 20; ++step) {
        const QColor candidate = mix(drawn, target, step / 20.0);
        if (ratio(candidate, ground) >= minimum)
            return candidate;
    }
    // Step 20 has already tried this colour, so here even full strength misses the minimum.
    return target;
}

} // namespace lumaro::ui::Contrast

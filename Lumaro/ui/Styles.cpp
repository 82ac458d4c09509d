#include "ui/Styles.h"

#include <QApplication>
#include <QWidget>

namespace lumaro::ui::Styles {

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

QColor colour(ColourRole role, const QPalette& palette)
{
    QColor secondary = palette.color(QPalette::PlaceholderText);
    switch (role) {
    case ColourRole::primary:
        return palette.color(QPalette::WindowText);
    case ColourRole::secondary:
        return secondary;
    case ColourRole::tertiary:
        secondary.setAlphaF(0.6f);
        return secondary;
    case ColourRole::quaternary:
        secondary.setAlphaF(0.3f);
        return secondary;
    case ColourRole::accent:
        return palette.color(QPalette::Highlight);
    case ColourRole::green:
        return QColor(0x2e, 0xa0, 0x43);
    case ColourRole::orange:
        return QColor(0xf0, 0x8a, 0x00);
    case ColourRole::red:
        return QColor(0xd7, 0x26, 0x1e);
    }
    return secondary;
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

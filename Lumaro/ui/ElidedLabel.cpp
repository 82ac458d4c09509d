/*
 * Keeps the full text and shortens it only when drawing, to the width of the moment, so a resize
 * needs no stored state and text() stays whole.
 */
#include "ui/ElidedLabel.h"

#include <QPainter>

namespace lumaro::ui {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // Both calls are needed: the size hint depends on the text, and a new text of the same size
    // would not cause a repaint by itself.
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideMiddle, width()); }

QSize ElidedLabel::sizeHint() const
{
    return { fontMetrics().horizontalAdvance(text_), fontMetrics().height() };
}

// The label gives up its width first, so the buttons beside it keep theirs.
QSize ElidedLabel::minimumSizeHint() const { return { fontMetrics().horizontalAdvance(QStringLiteral("a…z")), fontMetrics().height() }; }

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace lumaro::ui

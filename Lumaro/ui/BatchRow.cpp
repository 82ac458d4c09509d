/*
 * Draws a flat button with a batch symbol, a line of text and a chevron. refresh() stores the text
 * made by describe(), and both sizeHint() and paintEvent() read it from there, so the batch is not
 * needed for drawing. The row does not watch the batch: its owner calls refresh() after a change.
 */
#include "ui/BatchRow.h"

#include "model/Batch.h"
#include "ui/Icons.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QPainter>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

namespace {
constexpr int symbolSize = 14;
constexpr int gap = 6;
}

BatchRow::BatchRow(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("batchRow"));
    setFont(Styles::font(FontRole::callout));
    setCursor(Qt::PointingHandCursor);
    // A click opens the batch window without leaving the focus here; Tab reaches it, framed.
    setFocusPolicy(Qt::TabFocus);
}

QString BatchRow::describe(const Batch& batch)
{
    // An empty batch, 0 of 0, counts as finished and shows its number of proposals.
    if (batch.analysed() < batch.total())
        return localizedArg("Analyse de « %1 » : %2 / %3", verbatim(batch.folderName()),
            QString::number(batch.analysed()), QString::number(batch.total()));
    return localizedCount("Fichiers existants : %1 proposition", "Fichiers existants : %1 propositions",
        static_cast<std::int64_t>(batch.items().size()));
}

void BatchRow::refresh(const Batch& batch)
{
    setText(describe(batch));
    setAccessibleName(text());
    updateGeometry();
    update();
}

QSize BatchRow::sizeHint() const
{
    const int height = std::max(fontMetrics().height(), symbolSize) + 4;
    // Room for a symbol and a gap at each end: 2 * (14 + 6) = 40 pixels plus the text.
    return { 2 * (symbolSize + gap) + fontMetrics().horizontalAdvance(text()), height };
}

void BatchRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    if (hasFocus()) {
        // The keyboard focus as a tint behind the whole row, clear of its symbols.
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.25f);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(area), 3, 3);
    }
    // The + 1 makes up for QRect::center() rounding down: at height 20 it gives 9 - 7 + 1 = 3,
    // which leaves 3 pixels above and below the symbol.
    const int middle = area.center().y() - symbolSize / 2 + 1;
    const QColor primary = Styles::colour(ColourRole::primary, palette());
    painter.drawPixmap(0, middle, Icons::tinted(Symbol::batch, primary, symbolSize, devicePixelRatioF()));
    const QRect textArea(symbolSize + gap, 0, area.width() - 2 * (symbolSize + gap), area.height());
    painter.setPen(primary);
    // Cutting in the middle keeps both the start of the text and the count at its end.
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
        fontMetrics().elidedText(text(), Qt::ElideMiddle, textArea.width()));
    painter.drawPixmap(area.width() - symbolSize, middle,
        Icons::tinted(Symbol::chevron, Styles::colour(ColourRole::tertiary, palette()), symbolSize, devicePixelRatioF()));
}

} // namespace lumaro::ui

/*
 * Draws a batch item as a row of three text lines with a check box, and edits its title in place.
 * Painting, the editor's geometry and the tooltip test all take their rectangles from layout, so
 * they agree on where each part lies. Typed text goes from the editor through commitData and
 * setModelData into the model, and returns through setEditorData when the view refreshes the open
 * editor. Both directions compare the texts first, which avoids needless writes and keeps the
 * cursor in place.
 */
#include "ui/BatchItemDelegate.h"

#include "model/BatchItem.h"
#include "ui/BatchItemModel.h"
#include "ui/Icons.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;
using State = BatchItem::State;

namespace {

    constexpr int inset = 8;
    constexpr int verticalInset = 6;
    constexpr int spacing = 10;
    constexpr int lineSpacing = 3;
    constexpr int outcomeSymbol = 14;
    // Room around the title's text inside its field, so that the text does not touch the frame
    // and stays where it was when the field opens for editing.
    constexpr int fieldPadding = 4;

    QFont titleFont()
    {
        QFont font = Styles::font(FontRole::callout);
        font.setWeight(QFont::Medium);
        return font;
    }

    int fieldHeight() { return QFontMetrics(titleFont()).height() + 2 * (fieldPadding - 1); }

    // Asks the style that paint draws with, so the space reserved matches the box drawn. The
    // application's style stands in when there is no widget.
    int indicatorSize(const QWidget* widget)
    {
        const QStyle* style = widget ? widget->style() : QApplication::style();
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    }

} // namespace

BatchItemDelegate::BatchItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

int BatchItemDelegate::rowHeight()
{
    // Adds up the same parts that layout stacks, so a change to one needs the other. With a
    // caption of 15 and a field of 23: 6 + 15 + 3 + 23 + 3 + 15 + 6 + 1 = 72.
    const int caption = QFontMetrics(Styles::font(FontRole::caption)).height();
    // The divider takes the last pixel.
    return verticalInset + caption + lineSpacing + fieldHeight() + lineSpacing + caption + verticalInset + 1;
}

// The check box and the confidence take the two ends, and the names share what is left between
// them. In a row 400 wide from x = 0, with an indicator of 16 and a confidence of 30, the box
// covers 8 to 23, the confidence 362 to 391 and the original name 34 to 351. The + 1 terms are
// there because QRect's right() and bottom() are the last pixel inside.
BatchItemDelegate::Layout BatchItemDelegate::layout(
    const QRect& row, const QString& confidence, const QWidget* widget)
{
    const QFontMetrics caption(Styles::font(FontRole::caption));
    Layout out;
    const int top = row.top() + verticalInset;
    const int indicator = indicatorSize(widget);
    out.checkbox = QRect(row.left() + inset, top, indicator, indicator);
    // The column is as wide as its text, so a longer confidence narrows the title. Callers must
    // therefore pass the text that is painted.
    const int confidenceWidth = caption.horizontalAdvance(confidence);
    out.confidence = QRect(row.right() - inset - confidenceWidth + 1, top, confidenceWidth, caption.height());
    const int left = out.checkbox.right() + 1 + spacing;
    const int right = out.confidence.left() - spacing;
    out.originalName = QRect(left, top, right - left, caption.height());
    // The field reaches out by its padding, so that its text lines up with the name above.
    out.title = QRect(left - fieldPadding, out.originalName.bottom() + 1 + lineSpacing,
        right - left + 2 * fieldPadding, fieldHeight());
    out.preview = QRect(left, out.title.bottom() + 1 + lineSpacing, right - left, caption.height());
    return out;
}

QSize BatchItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The height does not depend on the item, so a row keeps its size when its state changes.
    return { option.rect.width(), rowHeight() };
}

void BatchItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QPalette& palette = option.palette;
    const QString confidence = index.data(BatchItemModel::confidenceRole).toString();
    const Layout parts = layout(option.rect, confidence, widget);
    // Proposed items get the editable title and its preview; every other state takes the outcome
    // branch below.
    const auto state = static_cast<State::Case>(index.data(BatchItemModel::stateRole).toInt());
    const bool proposed = state == State::Case::proposed;
    // The painter is shared with the other rows. The restore at the end keeps this row's font,
    // pen, brush and antialiasing from reaching them, so no return may come in between.
    painter->save();

    QStyleOptionButton box;
    box.rect = parts.checkbox;
    box.palette = palette;
    // A partly checked value is drawn as unticked.
    box.state = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                                      : QStyle::State_Off;
    // Only a proposed item can be ticked; the others show their flag greyed.
    if (proposed)
        box.state |= QStyle::State_Enabled;
    else
        box.palette.setCurrentColorGroup(QPalette::Disabled);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    // The row the keyboard acts on (Space ticks it) shows it.
    if ((option.state & QStyle::State_HasFocus) && proposed) {
        QStyleOptionFocusRect focus;
        focus.rect = parts.checkbox.adjusted(-2, -2, 2, 2);
        focus.palette = palette;
        // Some styles, Fusion among them, draw no focus frame without this flag.
        focus.state = QStyle::State_KeyboardFocusChange;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }

    const QFont caption = Styles::font(FontRole::caption);
    const QFontMetrics captionMetrics(caption);
    const QColor secondary = Styles::colour(ColourRole::secondary, palette);
    painter->setFont(caption);
    painter->setPen(secondary);
    // Cutting in the middle keeps the start of the name and its extension visible.
    painter->drawText(parts.originalName, Qt::AlignLeft | Qt::AlignVCenter,
        captionMetrics.elidedText(index.data(BatchItemModel::originalNameRole).toString(), Qt::ElideMiddle,
            parts.originalName.width()));
    painter->drawText(parts.confidence, Qt::AlignRight | Qt::AlignVCenter, confidence);

    if (proposed) {
        // The field shows its frame where the pointer is, so that it reads as editable; the
        // open editor draws its own.
        if (option.state & QStyle::State_MouseOver) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(Styles::colour(ColourRole::tertiary, palette), 1));
            painter->setBrush(palette.color(QPalette::Base));
            // Half a pixel inwards, the one-pixel line runs through pixel centres: sharp, and
            // within the field's rectangle.
            painter->drawRoundedRect(QRectF(parts.title).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        const QString title = index.data(BatchItemModel::titleRole).toString();
        // Takes the padding off again: a field starting at x = 30 puts its text at 34, under the
        // original name.
        const QRect text = parts.title.adjusted(fieldPadding, 0, -fieldPadding, 0);
        painter->setFont(titleFont());
        // An empty title shows the same placeholder as the editor, in the secondary colour so that
        // it does not pass for a value.
        painter->setPen(title.isEmpty() ? secondary : Styles::colour(ColourRole::primary, palette));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            title.isEmpty() ? localized("Titre")
                            : QFontMetrics(titleFont()).elidedText(title, Qt::ElideRight, text.width()));
        const QString preview = index.data(BatchItemModel::previewRole).toString();
        painter->setFont(caption);
        // An empty preview is presented as an empty title, in red.
        painter->setPen(preview.isEmpty() ? Styles::colour(ColourRole::red, palette) : secondary);
        painter->drawText(parts.preview, Qt::AlignLeft | Qt::AlignVCenter,
            preview.isEmpty() ? localized("Titre vide.")
                              : captionMetrics.elidedText(preview, Qt::ElideMiddle, parts.preview.width()));
    } else {
        // The outcome takes the title's place and the third line stays blank. Anything other than
        // renamed is shown as a failure, in orange.
        const bool renamed = state == State::Case::renamed;
        const QColor tint = Styles::colour(renamed ? ColourRole::green : ColourRole::orange, palette);
        const QRect line = parts.title.adjusted(fieldPadding, 0, -fieldPadding, 0);
        // Centres the symbol on the line: a field from y = 24 to 46 has its centre at 35, so the
        // symbol covers 28 to 41.
        const QRect symbol(line.left(), line.center().y() - outcomeSymbol / 2, outcomeSymbol, outcomeSymbol);
        painter->drawPixmap(symbol,
            Icons::tinted(renamed ? Symbol::acceptedRecord : Symbol::failedRecord, tint, outcomeSymbol,
                painter->device()->devicePixelRatioF()));
        const QFont callout = Styles::font(FontRole::callout);
        const QRect text = line.adjusted(outcomeSymbol + 4, 0, 0, 0);
        painter->setFont(callout);
        painter->setPen(tint);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(callout).elidedText(
                index.data(BatchItemModel::outcomeRole).toString(), Qt::ElideRight, text.width()));
    }

    // The divider lies on the row's bottom pixel, the one that rowHeight adds at its end.
    painter->setPen(QPen(Styles::colour(ColourRole::quaternary, palette), 1));
    painter->drawLine(
        option.rect.left() + inset, option.rect.bottom(), option.rect.right() - inset, option.rect.bottom());
    painter->restore();
}

// The connection relies on textEdited, which fires for the user's typing but not for setText, so
// filling the field in setEditorData does not commit it again. The cast is needed because this
// method is const and the signal is not.
QWidget* BatchItemDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("itemTitle"));
    editor->setPlaceholderText(localized("Titre"));
    editor->setFont(titleFont());
    // The text keeps clear of the field's frame.
    editor->setTextMargins(2, 0, 2, 0);
    // Every keystroke goes into the batch, so the name it would give follows the typing.
    connect(editor, &QLineEdit::textEdited, this,
        [this, editor] { emit const_cast<BatchItemDelegate*>(this)->commitData(editor); });
    return editor;
}

void BatchItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cast holds because createEditor makes nothing but QLineEdit.
    auto* field = static_cast<QLineEdit*>(editor);
    const QString title = index.data(BatchItemModel::titleRole).toString();
    // The same text keeps the cursor where the user left it.
    if (field->text() != title)
        field->setText(title);
}

void BatchItemDelegate::setModelData(
    QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString text = static_cast<QLineEdit*>(editor)->text();
    // Closing the editor usually commits once more, after the last keystroke already did; the
    // comparison drops that second write.
    if (index.data(BatchItemModel::titleRole).toString() != text)
        model->setData(index, text, Qt::EditRole);
}

void BatchItemDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The confidence is needed here because its width sets the title's right edge. With the same
    // rectangle as in paint, the field opens exactly over the drawn title.
    editor->setGeometry(
        layout(option.rect, index.data(BatchItemModel::confidenceRole).toString(), option.widget).title);
}

bool BatchItemDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Only the confidence has a help text.
    const QString confidence = index.data(BatchItemModel::confidenceRole).toString();
    // The event's position and the row's rectangle are both in viewport coordinates. With no
    // confidence text the rectangle is empty and contains no point.
    if (layout(option.rect, confidence, option.widget).confidence.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view);
        return true;
    }
    // Elsewhere on the row an open tooltip is closed. The base class is not called, as it would
    // show the tooltip text wherever the pointer rests on the row.
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace lumaro::ui

/*
 * Draws text wrapped to the widget's width and answers the layout's height questions from the same
 * table of lines. Counting, measuring and painting all go through laidOut, which keeps one layout
 * for the last width asked; setText and a font change mark it stale by setting laidOutWidth_ to
 * -1. The table holds the full wrapping, and the line limit is applied afterwards, in
 * heightForWidth and lines.
 */
#include "ui/WrappingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace lumaro::ui {

namespace {

// Lines of text laid out at width: each line's start and length in the text.
std::vector<std::pair<int, int>> layoutLines(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Widths below 1 are laid out as 1, so a widget without room still yields lines.
        line.setLineWidth(std::max(width, 1));
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

} // namespace

WrappingLabel::WrappingLabel(int maxLines, QWidget* parent)
    : QWidget(parent)
    , maxLines_(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingLabel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // The cached starts and lengths belong to the old text, so they are dropped before
    // updateGeometry leads the layout to ask for heights again.
    laidOutWidth_ = -1;
    updateGeometry();
    update();
}

// The reference is to the one cached table, which a call with another width refills.
const WrappingLabel::Lines& WrappingLabel::laidOut(int width) const
{
    if (width != laidOutWidth_) {
        laidOut_ = layoutLines(text_, font(), width);
        laidOutWidth_ = width;
    }
    return laidOut_;
}

void WrappingLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        laidOutWidth_ = -1;
    QWidget::changeEvent(event);
}

int WrappingLabel::lineCount(int width) const
{
    return text_.isEmpty() ? 0 : static_cast<int>(laidOut(width).size());
}

int WrappingLabel::heightForWidth(int width) const
{
    // Empty text still takes one line of height. With maxLines_ at 3, five wrapped lines get the
    // height of 3 and two get the height of 2.
    int lines = std::max(lineCount(width), 1);
    if (maxLines_ > 0)
        lines = std::min(lines, maxLines_);
    return lines * fontMetrics().lineSpacing();
}

QSize WrappingLabel::sizeHint() const
{
    // Asks for no more width than a short line, so that the window's width decides.
    const int width = std::min(fontMetrics().horizontalAdvance(text_), 200);
    return { width, heightForWidth(width) };
}

QSize WrappingLabel::minimumSizeHint() const { return { 20, fontMetrics().lineSpacing() }; }

QStringList WrappingLabel::lines(int width) const
{
    const Lines& wrapped = laidOut(width);
    const auto count = static_cast<int>(wrapped.size());
    const int shown = maxLines_ > 0 ? std::min(count, maxLines_) : count;
    QStringList out;
    for (int index = 0; index < shown; ++index) {
        const auto [start, length] = wrapped[static_cast<size_t>(index)];
        QString line = text_.mid(start, length);
        // The ellipsis is worked out from all the text left: this line alone was already wrapped
        // to the width, so eliding it would normally cut nothing and show no ellipsis.
        if (index == shown - 1 && shown < count)
            line = fontMetrics().elidedText(text_.mid(start), Qt::ElideRight, width);
        out.append(line.trimmed());
    }
    return out;
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int spacing = fontMetrics().lineSpacing();
    int top = 0;
    for (const QString& line : lines(width())) {
        painter.drawText(QRect(0, top, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += spacing;
    }
}

} // namespace lumaro::ui

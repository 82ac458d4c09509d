/*
 * Turns a ring of spokes with a timer that runs only between the show and hide events, so a hidden
 * indicator causes no wakeups. Each tick moves the head index on by one and asks for a repaint,
 * and painting works out every spoke's strength from that index alone.
 */
#include "ui/BusyIndicator.h"

#include "ui/Styles.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace lumaro::ui {

BusyIndicator::BusyIndicator(int diameter, QWidget* parent)
    : QWidget(parent)
    , diameter_(diameter)
    , timer_(new QTimer(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] {
        head_ = (head_ + 1) % spokes;
        update();
    });
}

bool BusyIndicator::turning() const { return timer_->isActive(); }

void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_->start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_->stop();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::min(width(), height()) / 2.0;
    painter.translate(width() / 2.0, height() / 2.0);
    QColor colour = Styles::colour(Styles::ColourRole::secondary, palette());
    QPen pen(colour, std::max(1.5, radius / 3.5), Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // The head at full strength, the spokes behind it fading.
        const int behind = (head_ - spoke + spokes) % spokes;
        // With the head at 1, spoke 3 is (1 - 3 + 8) % 8 = 6 behind and is drawn at about 0.27;
        // the furthest, 7 behind, keeps 0.15.
        colour.setAlphaF(1.0f - 0.85f * static_cast<float>(behind) / (spokes - 1));
        pen.setColor(colour);
        painter.setPen(pen);
        // Without save and restore the angles would add up: spoke 2 would land at 135 degrees, not
        // 90.
        painter.save();
        painter.rotate(360.0 * spoke / spokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + pen.widthF() / 2));
        painter.restore();
    }
}

} // namespace lumaro::ui

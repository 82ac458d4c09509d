/*
 * request(), flush() and the timer all draw through now(), which restarts the interval.
 */
#include "ui/RedrawThrottle.h"

namespace lumaro::ui {

RedrawThrottle::RedrawThrottle(
    std::function<void()> redraw, QObject* parent, std::chrono::milliseconds interval)
    : QObject(parent)
    , redraw_(std::move(redraw))
    , interval_(interval)
{
    later_.setSingleShot(true);
    connect(&later_, &QTimer::timeout, this, &RedrawThrottle::now);
}

void RedrawThrottle::request()
{
    if (later_.isActive())
        return;
    // Before the first drawing, elapsed counts as a full interval. With 100 ms and a drawing 30 ms
    // ago, the timer gets 70.
    const auto elapsed
        = std::chrono::milliseconds(sinceLast_.isValid() ? sinceLast_.elapsed() : interval_.count());
    if (elapsed >= interval_)
        now();
    else
        later_.start(interval_ - elapsed);
}

void RedrawThrottle::flush()
{
    if (later_.isActive())
        now();
}

void RedrawThrottle::now()
{
    // Stopped first, so this drawing also settles a waiting request.
    later_.stop();
    sinceLast_.restart();
    redraw_();
}

} // namespace lumaro::ui

// Gathers requests to draw something again into at most one drawing per interval. A request
// after a quiet interval draws at once; the requests that follow within the interval are drawn
// together at its end. So a stream of changes (an analysis reporting each file, a batch
// renaming file after file) is drawn a few times a second, however fast it comes, while a lone
// change is drawn as it happens.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace lumaro::ui {

class RedrawThrottle : public QObject {
public:
    static constexpr std::chrono::milliseconds defaultInterval { 100 };

    RedrawThrottle(
        std::function<void()> redraw, QObject* parent, std::chrono::milliseconds interval = defaultInterval);

    void request();
    // Draws now what was requested and not drawn yet, if anything.
    void flush();
    // Draws now, whatever was requested.
    void now();

private:
    std::function<void()> redraw_;
    std::chrono::milliseconds interval_;
    QElapsedTimer sinceLast_;
    QTimer later_;
};

} // namespace lumaro::ui

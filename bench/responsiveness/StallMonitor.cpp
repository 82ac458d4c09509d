/*
 * Measures gaps between timer turns on the interface thread while a second thread watches for a
 * gap that does not end. The two share the last turn's time and the running flag as atomics, and
 * the operation's name under the mutex.
 */
#include "responsiveness/StallMonitor.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace lumaro::bench {

// watcher_ is declared last, so what watch() uses is already constructed when the thread starts.
StallMonitor::StallMonitor(std::chrono::seconds abandonAfter)
    : abandonAfter_(abandonAfter)
    , watcher_([this] { watch(); })
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
}

StallMonitor::~StallMonitor()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

void StallMonitor::start(std::string operation)
{
    {
        const std::lock_guard lock(mutex_);
        operation_ = std::move(operation);
    }
    started_ = last_ = Clock::now();
    longest_ = {};
    // Set before running_, or the watcher could measure from an earlier operation's last turn and
    // end the process.
    lastTurn_ = last_.time_since_epoch().count();
    running_ = true;
    timer_.start();
}

StallMonitor::Stall StallMonitor::stop()
{
    turn(); // the time since the last turn counts too
    timer_.stop();
    running_ = false;
    return longest_;
}

void StallMonitor::turn()
{
    const auto now = Clock::now();
    const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
    // Turns at 0, 1 and 251 ms give a longest stall of 250 ms, begun at 0.001 s.
    if (gap > longest_.longestMs)
        longest_ = { gap, std::chrono::duration<double>(last_ - started_).count() };
    last_ = now;
    lastTurn_ = now.time_since_epoch().count();
}

void StallMonitor::watch()
{
    std::unique_lock lock(mutex_);
    while (!ending_) {
        wake_.wait_for(lock, std::chrono::seconds(1));
        if (!running_)
            continue;
        const auto since = Clock::now() - Clock::time_point(Clock::duration(lastTurn_.load()));
        if (since < abandonAfter_)
            continue;
        std::printf("%s: the interface thread has not turned for %lld s; the run is abandoned here\n",
            operation_.c_str(),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(since).count()));
        // _exit() does not flush stdio, so the message would be lost.
        std::fflush(stdout);
        ::_exit(3);
    }
}

} // namespace lumaro::bench

// How long the interface thread was kept from turning its event loop: a precise timer asks
// for a turn every millisecond, and the longest time between two of its turns is the longest
// stall a user would have met (no repaint, no input). Nested event loops turn too, so waits
// that keep the interface alive are not counted.
//
// A stall past `abandonAfter` would hold the whole run: a watch thread then prints which
// operation it was and ends the process, leaving the figures printed so far.
#pragma once

#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace lumaro::bench {

class StallMonitor {
public:
    struct Stall {
        double longestMs = 0;
        // When the longest stall began, from start().
        double atSeconds = 0;
    };

    explicit StallMonitor(std::chrono::seconds abandonAfter);
    ~StallMonitor();
    StallMonitor(const StallMonitor&) = delete;
    StallMonitor& operator=(const StallMonitor&) = delete;

    void start(std::string operation);
    Stall stop();

private:
    using Clock = std::chrono::steady_clock;

    void turn();
    void watch();

    const std::chrono::seconds abandonAfter_;
    QTimer timer_;
    Clock::time_point started_;
    Clock::time_point last_;
    Stall longest_;
    std::atomic<Clock::rep> lastTurn_ { 0 };
    std::atomic<bool> running_ { false };
    std::mutex mutex_; // guards what follows, shared with the watch thread
    std::string operation_;
    bool ending_ = false;
    std::condition_variable wake_;
    std::thread watcher_;
};

} // namespace lumaro::bench

// One operation as the user meets it, measured: it is started from the event loop, the loop
// then runs until the operation's check holds (and a little longer, for the repaints it left),
// and meanwhile the interface thread's longest stall and the process's memory are recorded.
// An operation not done within the limit is given its rescue (closing the window that slows
// it, say) and awaited again, so the next operations start from what they expect; its figures
// then say so. A check that never holds makes the figures void.
#pragma once

#include "responsiveness/StallMonitor.h"

#include <chrono>
#include <functional>
#include <string>

namespace lumaro::bench {

struct Operation {
    std::string name;
    std::function<void()> trigger;
    // Whether the operation has done its work; called often, so cheap.
    std::function<bool()> done;
    // What the check found, in words, for the report.
    std::function<std::string()> describe;
    // Lets an operation past its limit finish; none: it is awaited as it is.
    std::function<void()> rescue = {};
    // A last check, too costly to poll (every file on disk, say): run once the figures are
    // taken, so its own cost is not counted as the application's; false voids them.
    std::function<bool()> confirm = {};
};

struct Measurement {
    std::string operation;
    int count = 0;
    bool worked = false;
    bool inTime = false;
    double seconds = 0;
    StallMonitor::Stall stall;
    long residentBeforeKiB = 0;
    long residentAfterKiB = 0;
    long peakKiB = 0;
    std::string check;

    [[nodiscard]] double peakGrowthMiB() const
    {
        return static_cast<double>(peakKiB - residentBeforeKiB) / 1024.0;
    }
};

class Meter {
public:
    Meter(StallMonitor& monitor, std::chrono::seconds limit)
        : monitor_(monitor)
        , limit_(limit)
    {
    }

    // `count` is the size of the run (records and items) the figures belong to.
    Measurement measure(int count, const Operation& operation);

private:
    StallMonitor& monitor_;
    std::chrono::seconds limit_;
};

// Runs the event loop until `done` holds or the time is up; false then.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
// Runs the event loop for that long.
void runFor(std::chrono::milliseconds time);

} // namespace lumaro::bench

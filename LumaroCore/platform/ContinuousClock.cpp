/*
 * Reads CLOCK_BOOTTIME and sleeps on it until an absolute deadline. sleepFor() turns its interval
 * into a deadline, and sleepUntil() arms a timer descriptor and waits for it to turn readable or
 * for a stop. When the timer cannot be had or the wait gives no result, a loop of short sleeps
 * takes over, so a lack of descriptors does not cut the sleep short.
 */
#include "platform/ContinuousClock.h"

#include "platform/OwnedDescriptor.h"
#include "platform/Poll.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>

namespace lumaro {

ContinuousClock::time_point ContinuousClock::now() noexcept
{
    timespec ts {};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

namespace {

// A timer file descriptor armed at an absolute CLOCK_BOOTTIME deadline.
class DeadlineTimer {
public:
    explicit DeadlineTimer(ContinuousClock::time_point deadline)
        : fd_(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK))
    {
        if (!fd_.valid())
            return;
        const auto since = deadline.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        itimerspec armed {};
        armed.it_value.tv_sec = seconds.count();
        // Only the part beyond whole seconds goes here: a deadline 2.5 s after the epoch gives
        // tv_sec 2 and tv_nsec 500000000.
        armed.it_value.tv_nsec = (since - seconds).count();
        if (armed.it_value.tv_sec == 0 && armed.it_value.tv_nsec == 0)
            armed.it_value.tv_nsec = 1; // zero would disarm the timer
        // A deadline the kernel refuses, such as one before the epoch, drops the descriptor, which
        // sends sleepUntil() to its loop.
        if (::timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME, &armed, nullptr) != 0)
            fd_.reset();
    }
    [[nodiscard]] int descriptor() const { return fd_.get(); }

private:
    OwnedDescriptor fd_;
};

} // namespace

bool sleepUntil(ContinuousClock::time_point deadline, std::stop_token stop)
{
    if (stop.stop_requested())
        return false;
    const DeadlineTimer timer(deadline);
    if (timer.descriptor() >= 0 && waitReadable(timer.descriptor(), stop).has_value())
        return !stop.stop_requested();
    // Out of descriptors: sleep in short steps so a stop is still seen soon.
    while (ContinuousClock::now() < deadline) {
        if (stop.stop_requested())
            return false;
        const auto step = std::min<ContinuousClock::duration>(deadline - ContinuousClock::now(),
            std::chrono::milliseconds(10));
        // At most 10 ms, so the step fits in tv_nsec. The deadline may pass between the loop's
        // test and the second now(); the negative rest then becomes 0.
        timespec ts { 0, static_cast<long>(std::max<std::int64_t>(step.count(), 0)) };
        ::nanosleep(&ts, nullptr);
    }
    return !stop.stop_requested();
}

bool sleepFor(ContinuousClock::duration interval, std::stop_token stop)
{
    return sleepUntil(ContinuousClock::now() + interval, std::move(stop));
}

} // namespace lumaro

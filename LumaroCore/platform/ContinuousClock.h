// The clock every deadline is measured on: CLOCK_BOOTTIME, which keeps counting while the
// computer is suspended (steady_clock stops), so a timeout cannot outlive a long sleep.
#pragma once

#include <chrono>
#include <time.h>

namespace lumaro {

struct ContinuousClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ContinuousClock>;
    static constexpr bool is_steady = true;

    [[nodiscard]] static time_point now() noexcept
    {
        timespec ts {};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
    }
};

// Seconds as the clock's duration; NaN and negative values give zero, huge values saturate.
[[nodiscard]] inline ContinuousClock::duration secondsDuration(double seconds) noexcept
{
    if (!(seconds > 0))
        return ContinuousClock::duration::zero();
    constexpr double maxSeconds = 100.0 * 365 * 24 * 3600;
    return std::chrono::duration_cast<ContinuousClock::duration>(
        std::chrono::duration<double>(seconds < maxSeconds ? seconds : maxSeconds));
}

} // namespace lumaro

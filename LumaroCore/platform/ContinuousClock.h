// The continuous clock: CLOCK_BOOTTIME, which keeps counting while the computer sleeps
// (std::chrono::steady_clock does not), and a sleep on it that a stop request ends at once.
#pragma once

#include <chrono>
#include <stop_token>

namespace lumaro {

struct ContinuousClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ContinuousClock>;
    static constexpr bool is_steady = true;

    [[nodiscard]] static time_point now() noexcept;
};

// Sleeps until the deadline on the continuous clock. Returns false, at once, when a stop
// is or becomes requested; true when the deadline has passed.
bool sleepUntil(ContinuousClock::time_point deadline, std::stop_token stop);
bool sleepFor(ContinuousClock::duration interval, std::stop_token stop);

} // namespace lumaro

// The timed race of the media readers: runs an operation on a thread of its own against a
// timer on the continuous clock. The operation's value comes back when it finishes first;
// when the timer (or the caller's stop request) comes first the result is absent, the
// operation is asked to stop through its stop token, and the call returns once it has ended.
// Media operations honour that token promptly, so a stuck decoder or recogniser cannot hold
// the caller much past the bound. An operation that throws counts as lost; the caller's own
// stop is no lost race but the end of its job: the call then throws CancellationError, once
// the operation has ended, even when a value had come.
#pragma once

#include "platform/CancellationError.h"
#include "platform/ContinuousClock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace lumaro {

// Seconds as the clock's duration; NaN and negative values give zero, huge values saturate.
[[nodiscard]] inline ContinuousClock::duration secondsDuration(double seconds) noexcept
{
    if (!(seconds > 0))
        return ContinuousClock::duration::zero();
    constexpr double maxSeconds = 100.0 * 365 * 24 * 3600;
    return std::chrono::duration_cast<ContinuousClock::duration>(
        std::chrono::duration<double>(seconds < maxSeconds ? seconds : maxSeconds));
}

template <class Operation>
[[nodiscard]] auto withTimeout(double seconds, std::stop_token callerStop, Operation operation)
    -> std::optional<std::invoke_result_t<Operation&, std::stop_token>>
{
    using Result = std::invoke_result_t<Operation&, std::stop_token>;
    struct Outcome {
        std::mutex mutex;
        std::condition_variable_any finished;
        std::optional<Result> value;
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    const auto deadline = ContinuousClock::now() + secondsDuration(seconds);

    std::jthread worker([outcome, operation = std::move(operation)](std::stop_token stop) mutable {
        std::optional<Result> value;
        try {
            value.emplace(operation(stop));
        } catch (...) {
            value.reset();
        }
        {
            std::lock_guard lock(outcome->mutex);
            outcome->value = std::move(value);
            outcome->done = true;
        }
        outcome->finished.notify_all();
    });

    std::optional<Result> result;
    {
        std::unique_lock lock(outcome->mutex);
        // condition variables wait on steady_clock, which stops during suspend: wait in short
        // slices and measure the deadline on the continuous clock.
        constexpr auto slice = std::chrono::milliseconds(50);
        while (!outcome->done && !callerStop.stop_requested()) {
            const auto now = ContinuousClock::now();
            if (now >= deadline)
                break;
            const auto wait = std::min<ContinuousClock::duration>(deadline - now, slice);
            outcome->finished.wait_for(lock, callerStop, wait, [&] { return outcome->done; });
        }
        if (outcome->done)
            result = std::move(outcome->value);
    }
    worker.request_stop();
    worker.join();
    throwIfStopped(callerStop);
    return result;
}

} // namespace lumaro

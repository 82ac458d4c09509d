// The meeting point of one deadline race: whoever resolves the gate first decides the
// outcome, every later result is dropped, and the one waiting caller is woken once.
// Results are handed over and the finish action runs outside the lock, so either may
// re-enter the gate without deadlocking.
#pragma once

#include "platform/ContinuousClock.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

namespace lumaro {

template <class T>
class OnceGate {
public:
    // The operation's value, or the error that decided the race.
    using Result = std::variant<T, std::exception_ptr>;

    [[nodiscard]] static std::shared_ptr<OnceGate> create() { return std::shared_ptr<OnceGate>(new OnceGate()); }

    // Offers a result; true only for the first call.
    bool resolve(Result result)
    {
        std::function<void()> finish;
        {
            std::lock_guard lock(mutex_);
            if (done_)
                return false;
            done_ = true;
            result_ = std::move(result);
            finish = std::exchange(finish_, nullptr);
        }
        resolved_.request_stop();
        if (finish)
            finish();
        return true;
    }

    // The action to run once the gate is resolved: kept until then, or run at once.
    void setFinish(std::function<void()> action)
    {
        {
            std::lock_guard lock(mutex_);
            if (!done_) {
                finish_ = std::move(action);
                return;
            }
        }
        action();
    }

    // For the one waiting caller: the winning result, taken out of the gate, once it is
    // resolved; nothing when the deadline passes first or the result was already taken.
    [[nodiscard]] std::optional<Result> waitUntil(ContinuousClock::time_point deadline)
    {
        // The sleep ends early, returning false, once the gate is resolved.
        if (sleepUntil(deadline, resolved_.get_token()) && !resolved_.stop_requested())
            return std::nullopt;
        std::lock_guard lock(mutex_);
        return std::exchange(result_, std::nullopt);
    }

private:
    OnceGate() = default;

    std::mutex mutex_;
    std::optional<Result> result_;
    bool done_ = false;
    std::function<void()> finish_;
    // Stopped at resolution: it wakes the waiting caller.
    std::stop_source resolved_;
};

} // namespace lumaro

// The error of a blocking call whose caller asked it to stop (its std::stop_token fired).
// It carries nothing: every cancellation is the same.
#pragma once

#include <exception>
#include <stop_token>

namespace lumaro {

class CancellationError : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "cancelled"; }
    friend bool operator==(const CancellationError&, const CancellationError&) { return true; }
};

// Ends the caller's operation once its stop was asked: a stopped job must not pass off
// what it had time to gather as its result.
inline void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw CancellationError();
}

} // namespace lumaro

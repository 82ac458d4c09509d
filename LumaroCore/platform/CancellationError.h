// The error of a blocking call whose caller asked it to stop (its std::stop_token fired).
// It carries nothing: every cancellation is the same.
#pragma once

#include <exception>

namespace lumaro {

class CancellationError : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "cancelled"; }
    friend bool operator==(const CancellationError&, const CancellationError&) { return true; }
};

} // namespace lumaro

// One environment variable set (or removed) for the life of the value, then given back the
// value it had before, so a test never leaks its environment into the next.
#pragma once

#include <optional>
#include <string>

namespace lumaro::testing {

class ScopedEnvironment {
public:
    // Nothing removes the variable.
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace lumaro::testing

/*
 * Setting and restoring share one helper where an empty optional means unset, so a variable absent
 * at construction is removed again at destruction.
 */
#include "appsupport/ScopedEnvironment.h"

#include <cstdlib>

namespace lumaro::testing {

namespace {

void put(const std::string& name, const std::optional<std::string>& value)
{
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

} // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name))
{
    if (const char* old = std::getenv(name_.c_str())) {
        // Copied before put() runs, since setenv or unsetenv may invalidate the pointer getenv
        // returned.
        previous_ = old;
    }
    put(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { put(name_, previous_); }

} // namespace lumaro::testing

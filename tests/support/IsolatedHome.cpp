/*
 * Redirects the process environment to folders it creates first, so code that reads these
 * variables afterwards finds existing places.
 */
#include "support/IsolatedHome.h"

#include <cstdlib>

namespace lumaro::testing {

IsolatedHome::IsolatedHome()
{
    // Missing parents are created as well, which lets home/.config be asked for in one step, and
    // the final 1 replaces a value the session had already set.
    const auto point = [this](const char* variable, const char* folder) {
        const auto place = folder_.path() / folder;
        std::filesystem::create_directories(place);
        ::setenv(variable, place.c_str(), 1);
    };
    point("HOME", "home");
    point("XDG_DATA_HOME", "home/.local/share");
    point("XDG_CONFIG_HOME", "home/.config");
    point("XDG_STATE_HOME", "home/.local/state");
    point("XDG_CACHE_HOME", "home/.cache");
    point("XDG_RUNTIME_DIR", "runtime");
    // The runtime folder must be the user's alone, or Qt refuses it.
    std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
    ::setenv("XDG_CONFIG_DIRS", "/etc/xdg", 1);
    ::setenv("LUMARO_TEST_NO_JOURNAL", "1", 1);
}

} // namespace lumaro::testing

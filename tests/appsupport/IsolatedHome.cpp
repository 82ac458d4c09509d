/*
 * Makes a home folder and four XDG folders inside the temporary folder and overwrites the
 * process's environment variables with their paths.
 */
#include "appsupport/IsolatedHome.h"

#include <cstdlib>

namespace lumaro::testing {

IsolatedHome::IsolatedHome()
{
    const auto point = [this](const char* variable, const char* folder) {
        const auto place = folder_.path() / folder;
        // Makes missing parents too, such as home/.local for home/.local/share.
        std::filesystem::create_directories(place);
        ::setenv(variable, place.c_str(), 1);
    };
    point("HOME", "home");
    point("XDG_DATA_HOME", "home/.local/share");
    point("XDG_CONFIG_HOME", "home/.config");
    point("XDG_STATE_HOME", "home/.local/state");
    point("XDG_CACHE_HOME", "home/.cache");
}

} // namespace lumaro::testing

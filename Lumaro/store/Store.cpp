/*
 * Opens the main context on a database file and works out the file's default place from the
 * environment.
 */
#include "store/Store.h"

#include <cstdlib>
#include <string>

namespace lumaro {

Store::Store(const std::filesystem::path& databaseFile) : context_(std::make_unique<MainContext>(databaseFile)) { }

std::filesystem::path Store::defaultLocation()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path folder;
    if (data != nullptr && data[0] == '/') {
        folder = data;
    } else {
        const char* home = std::getenv("HOME");
        // With HOME unset as well, the path is relative to the current directory.
        folder = std::filesystem::path(home != nullptr ? home : "") / ".local/share";
    }
    return folder / "lumaro" / "lumaro.sqlite";
}

} // namespace lumaro

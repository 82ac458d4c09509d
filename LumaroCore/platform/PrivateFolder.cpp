/*
 * Creates a uniquely named folder and ties its removal to the life of one value, where an empty
 * path means nothing is owned.
 */
#include "platform/PrivateFolder.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace lumaro {

std::optional<PrivateFolder> PrivateFolder::create(std::string_view prefix)
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        return std::nullopt;
    // mkdtemp makes it with mode 0700.
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    // Replaces the six X characters in place, so pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::nullopt;
    return PrivateFolder(pattern);
}

PrivateFolder::~PrivateFolder()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

// Empties the source, so its destructor does not remove the folder.
PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : path_(std::exchange(other.path_, {}))
{
}

} // namespace lumaro

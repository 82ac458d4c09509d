/*
 * Matches paths to watched folders by comparing their text alone, without touching the disk.
 */
#include "platform/FolderHolding.h"

namespace lumaro {

bool folderHolds(std::string_view folder, std::string_view path)
{
    if (path == folder)
        return true;
    // The size test comes first, so the index into path stays in range.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::optional<std::size_t> firstFolderHolding(const std::vector<std::string>& folders, std::string_view path)
{
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folderHolds(folders[i], path))
            return i;
    return std::nullopt;
}

} // namespace lumaro

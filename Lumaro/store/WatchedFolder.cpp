/*
 * Builds folder records, from given fields or new with a random id and the current time, and
 * derives their display name.
 */
#include "store/WatchedFolder.h"

namespace lumaro {

WatchedFolder::WatchedFolder(Fields fields) : fields_(std::move(fields)) { }

WatchedFolder::WatchedFolder(const std::filesystem::path& url, std::vector<std::uint8_t> bookmark)
{
    fields_.id = Uuid::random();
    fields_.path = url.string();
    fields_.bookmark = std::move(bookmark);
    fields_.addedAt = std::chrono::system_clock::now();
}

std::string WatchedFolder::displayName() const
{
    std::string path = fields_.path;
    // With the slash left on, "/home/docs/" would give an empty file name. "//" shrinks to "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path == "/")
        return path;
    return std::filesystem::path(path).filename().string();
}

} // namespace lumaro

/*
 * Lists a folder through a descriptor that passes to the directory stream once fdopendir() has
 * succeeded; until then OwnedDescriptor keeps it.
 */
#include "platform/DirectoryListing.h"

#include "platform/OwnedDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>

namespace lumaro {

std::optional<std::vector<std::string>> listDirectory(const std::filesystem::path& folder)
{
    OwnedDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* directory = fd.valid() ? ::fdopendir(fd.get()) : nullptr;
    if (directory == nullptr)
        return std::nullopt;
    (void)fd.release(); // closedir() closes it
    std::vector<std::string> names;
    bool failed = false;
    for (;;) {
        // readdir() returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) {
            failed = errno != 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    // An error midway discards the names already read, so part of a folder is not taken for the
    // whole.
    if (failed)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace lumaro

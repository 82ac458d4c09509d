#include "platform/DirectoryEvents.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace lumaro {

std::unique_ptr<DirectoryEvents> DirectoryEvents::open(const std::filesystem::path& folder, int& error)
{
    OwnedDescriptor fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd.valid()) {
        error = errno;
        return nullptr;
    }
    constexpr std::uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF
        | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd.get(), folder.c_str(), mask) < 0) {
        error = errno;
        return nullptr;
    }
    error = 0;
    return std::unique_ptr<DirectoryEvents>(new DirectoryEvents(std::move(fd)));
}

DirectoryEvents::Summary DirectoryEvents::read()
{
    Summary summary;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(fd_.get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            if (event.mask & IN_Q_OVERFLOW)
                summary.overflowed = true;
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))
                summary.folderGone = true;
            if (event.mask & (IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE))
                summary.entriesChanged = true;
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    return summary;
}

} // namespace lumaro

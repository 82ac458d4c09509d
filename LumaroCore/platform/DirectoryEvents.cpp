/*
 * Watches one folder with an inotify instance of its own and sums up its events. open() creates
 * the descriptor, adds the watch and hands the descriptor to the new object; when either step
 * fails it returns null with the cause in failure. read() empties the queue into one Summary whose
 * flags are set but not cleared again, so a single call can report changed entries, lost events
 * and the loss of the folder together.
 */
#include "platform/DirectoryEvents.h"

#include "platform/OwnedDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace lumaro {
namespace {

// The current value of an inotify limit, from /proc/sys/fs/inotify; 0 when it cannot be read.
std::uint64_t limitValue(const char* name)
{
    const std::string path = std::string("/proc/sys/fs/inotify/") + name;
    const OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return 0;
    char text[32] {};
    const ssize_t length = ::read(fd.get(), text, sizeof text - 1);
    std::uint64_t value = 0;
    // from_chars stops at the newline that ends the file, so "8192\n" gives 8192.
    if (length <= 0 || std::from_chars(text, text + length, value).ec != std::errc())
        return 0;
    return value;
}

// inotify_init1 says EMFILE both when the user has too many inotify instances and when this
// process has too many descriptors open; only a descriptor that can still be opened tells
// the first from the second.
bool descriptorsLeft()
{
    return OwnedDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC)).valid();
}

} // namespace

std::unique_ptr<DirectoryEvents> DirectoryEvents::open(const std::filesystem::path& folder, OpenFailure& failure)
{
    // Cleared first, so a failure object used again carries nothing over from an earlier call.
    failure = {};
    OwnedDescriptor fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd.valid()) {
        // errno is saved before descriptorsLeft() and limitValue() make calls of their own that
        // can change it.
        failure.errorNumber = errno;
        if (failure.errorNumber == EMFILE && descriptorsLeft()) {
            failure.kind = OpenFailure::Kind::instanceLimit;
            failure.limit = limitValue("max_user_instances");
        }
        return nullptr;
    }
    // IN_ONLYDIR makes the watch fail when the path is not a folder.
    constexpr std::uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF
        | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd.get(), folder.c_str(), mask) < 0) {
        failure.errorNumber = errno;
        if (failure.errorNumber == ENOSPC) {
            failure.kind = OpenFailure::Kind::watchLimit;
            failure.limit = limitValue("max_user_watches");
        }
        return nullptr;
    }
    return std::unique_ptr<DirectoryEvents>(new DirectoryEvents(std::move(fd)));
}

DirectoryEvents::Summary DirectoryEvents::read(std::set<std::string>* arrived)
{
    Summary summary;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(fd_.get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        // The descriptor does not block, so an empty queue makes the call fail with EAGAIN, and
        // that ends the loop.
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            if (event.mask & IN_Q_OVERFLOW)
                summary.overflowed = true;
            // The kernel sends IN_IGNORED and IN_UNMOUNT without being asked, which is why the
            // mask in open() does not name them.
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))
                summary.folderGone = true;
            if (event.mask & (IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE))
                summary.entriesChanged = true;
            // An entry created and then deleted before this call stays in arrived, so a name found
            // there need not exist any more.
            if (arrived && (event.mask & (IN_CREATE | IN_MOVED_TO)) && event.len > 0) {
                // The name is padded with NULs up to the record's length.
                const char* name = buffer + offset + sizeof(inotify_event);
                const auto available = std::min<std::size_t>(event.len,
                    static_cast<std::size_t>(length - offset) - sizeof(inotify_event));
                arrived->emplace(name, ::strnlen(name, available));
            }
            // event.len counts the name with its padding: a 16-byte header with len 16 moves the
            // offset by 32.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    return summary;
}

} // namespace lumaro

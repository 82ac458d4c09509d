// inotify on one folder: entries created, removed or renamed in it, and the folder's own
// removal or move. The watch is in place once open() returns, so nothing that happens
// after that is missed; a queue overflow is reported as such, never dropped silently.
#pragma once

#include "platform/OwnedDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace lumaro {

class DirectoryEvents {
public:
    // What the pending events of one read amount to.
    struct Summary {
        bool entriesChanged = false;
        bool overflowed = false; // events were lost: the folder must be listed again
        bool folderGone = false; // deleted, moved or renamed, or the watch was removed
    };

    // Why open() failed. inotify's two per-user limits are told apart from other failures,
    // since the user can raise them; limit is the limit's current value (0 when unreadable).
    struct OpenFailure {
        enum class Kind {
            system,        // errorNumber says why
            watchLimit,    // fs.inotify.max_user_watches reached (ENOSPC)
            instanceLimit, // fs.inotify.max_user_instances reached (EMFILE)
        };
        Kind kind = Kind::system;
        int errorNumber = 0;
        std::uint64_t limit = 0;
    };

    // Nothing, with the reason in failure, when inotify or the watch cannot be set up.
    [[nodiscard]] static std::unique_ptr<DirectoryEvents> open(const std::filesystem::path& folder,
        OpenFailure& failure);

    // Readable when events are pending.
    [[nodiscard]] int descriptor() const { return fd_.get(); }
    // Reads every pending event without blocking; adds to arrived, when given, the names of
    // the entries created or moved into the folder.
    [[nodiscard]] Summary read(std::set<std::string>* arrived = nullptr);

private:
    explicit DirectoryEvents(OwnedDescriptor fd) : fd_(std::move(fd)) { }
    OwnedDescriptor fd_;
};

} // namespace lumaro

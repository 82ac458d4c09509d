// inotify on one folder: entries created, removed or renamed in it, and the folder's own
// removal or move. The watch is in place once open() returns, so nothing that happens
// after that is missed; a queue overflow is reported as such, never dropped silently.
#pragma once

#include "platform/OwnedDescriptor.h"

#include <filesystem>
#include <memory>

namespace lumaro {

class DirectoryEvents {
public:
    // What the pending events of one read amount to.
    struct Summary {
        bool entriesChanged = false;
        bool overflowed = false; // events were lost: the folder must be listed again
        bool folderGone = false; // deleted, moved or renamed, or the watch was removed
    };

    // Nothing, with the errno in error, when inotify or the watch cannot be set up.
    [[nodiscard]] static std::unique_ptr<DirectoryEvents> open(const std::filesystem::path& folder, int& error);

    // Readable when events are pending.
    [[nodiscard]] int descriptor() const { return fd_.get(); }
    // Reads every pending event without blocking.
    [[nodiscard]] Summary read();

private:
    explicit DirectoryEvents(OwnedDescriptor fd) : fd_(std::move(fd)) { }
    OwnedDescriptor fd_;
};

} // namespace lumaro

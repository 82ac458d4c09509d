// A wake-up descriptor (eventfd) that another thread signals to end a poll.
#pragma once

#include "platform/OwnedDescriptor.h"

#include <memory>

namespace lumaro {

class EventNotifier {
public:
    // Nothing when the process is out of descriptors.
    [[nodiscard]] static std::unique_ptr<EventNotifier> create();

    // Safe from any thread.
    void notify();
    // Clears the pending notifications.
    void drain();
    [[nodiscard]] int descriptor() const { return fd_.get(); }

private:
    explicit EventNotifier(OwnedDescriptor fd) : fd_(std::move(fd)) { }
    OwnedDescriptor fd_;
};

} // namespace lumaro

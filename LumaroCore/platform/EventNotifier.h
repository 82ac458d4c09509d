// A wake-up descriptor (eventfd) that another thread signals to end a poll.
#pragma once

#include <memory>

namespace lumaro {

class EventNotifier {
public:
    // Nothing when the process is out of descriptors.
    [[nodiscard]] static std::unique_ptr<EventNotifier> create();
    ~EventNotifier();
    EventNotifier(const EventNotifier&) = delete;
    EventNotifier& operator=(const EventNotifier&) = delete;

    // Safe from any thread.
    void notify();
    // Clears the pending notifications.
    void drain();
    [[nodiscard]] int descriptor() const { return fd_; }

private:
    explicit EventNotifier(int fd) : fd_(fd) { }
    int fd_;
};

} // namespace lumaro

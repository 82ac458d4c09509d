#include "platform/EventNotifier.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace lumaro {

std::unique_ptr<EventNotifier> EventNotifier::create()
{
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<EventNotifier>(new EventNotifier(fd));
}

EventNotifier::~EventNotifier()
{
    ::close(fd_);
}

void EventNotifier::notify()
{
    const std::uint64_t one = 1;
    (void)!::write(fd_, &one, sizeof one);
}

void EventNotifier::drain()
{
    std::uint64_t count = 0;
    (void)!::read(fd_, &count, sizeof count);
}

} // namespace lumaro

/*
 * Wraps an eventfd counter: notify() adds one and drain() reads it, which resets it to zero, so
 * one drain answers all notifications that have piled up.
 */
#include "platform/EventNotifier.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace lumaro {

std::unique_ptr<EventNotifier> EventNotifier::create()
{
    OwnedDescriptor fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd.valid())
        return nullptr;
    return std::unique_ptr<EventNotifier>(new EventNotifier(std::move(fd)));
}

void EventNotifier::notify()
{
    const std::uint64_t one = 1;
    (void)!::write(fd_.get(), &one, sizeof one);
}

void EventNotifier::drain()
{
    // With nothing pending the nonblocking read fails at once and leaves the counter as it is.
    std::uint64_t count = 0;
    (void)!::read(fd_.get(), &count, sizeof count);
}

} // namespace lumaro

/*
 * Waits for input with poll. pollReadable watches a set of descriptors and turns the outcome into
 * flags; waitReadable watches one beside a wake-up descriptor that a stop callback signals. Both
 * count a hang-up or error as readable, so the caller is not left waiting on a dead descriptor.
 */
#include "platform/Poll.h"

#include "platform/EventNotifier.h"

#include <cerrno>
#include <poll.h>
#include <vector>

namespace lumaro {

void pollReadable(std::span<const int> descriptors, std::span<bool> readable, std::chrono::milliseconds timeout)
{
    std::vector<pollfd> fds;
    fds.reserve(descriptors.size());
    for (int fd : descriptors)
        fds.push_back(pollfd { fd, POLLIN, 0 });
    for (bool& flag : readable)
        flag = false;
    // Capped at one day before narrowing to int, which a larger count could overflow.
    const int milliseconds = timeout.count() < 0 ? -1
        : timeout.count() > 24 * 3600 * 1000 ? 24 * 3600 * 1000
                                              : static_cast<int>(timeout.count());
    int result;
    do
        result = ::poll(fds.data(), fds.size(), milliseconds);
    while (result < 0 && errno == EINTR);
    if (result <= 0)
        return;
    for (std::size_t i = 0; i < fds.size() && i < readable.size(); ++i)
        readable[i] = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

std::optional<bool> waitReadable(int descriptor, std::stop_token stop)
{
    auto wake = EventNotifier::create();
    if (!wake)
        return std::nullopt;
    // Declared after wake, so it is destroyed first and the callback cannot reach a destroyed
    // notifier.
    std::stop_callback onStop(stop, [&wake] { wake->notify(); });
    while (!stop.stop_requested()) {
        pollfd fds[2] = { { descriptor, POLLIN, 0 }, { wake->descriptor(), POLLIN, 0 } };
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            return true;
    }
    return false;
}

} // namespace lumaro

#include "platform/Poll.h"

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

} // namespace lumaro

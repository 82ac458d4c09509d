/*
 * Polls a file and compares each snapshot with the one before, restarting the quiet period at
 * every difference, under one deadline for the whole wait. Clock, sleep and snapshot all come from
 * the Environment.
 */
#include "files/FileStabilizer.h"

#include "platform/FileOperations.h"

namespace lumaro {

FileStabilizer::Environment FileStabilizer::Environment::system()
{
    return Environment {
        [] { return ContinuousClock::now(); },
        [](std::chrono::nanoseconds interval, std::stop_token stop) { return sleepFor(interval, std::move(stop)); },
        [](const std::filesystem::path& url) -> std::optional<Snapshot> {
            FileStatus status;
            if (FileOperations::system().status(url, status) != 0)
                return std::nullopt;
            return Snapshot { status.size, status.modified.seconds, status.modified.nanoseconds };
        },
    };
}

bool FileStabilizer::waitUntilStable(const std::filesystem::path& url, std::stop_token stop) const
{
    return waitUntilStable(url, std::move(stop), Environment::system());
}

bool FileStabilizer::waitUntilStable(const std::filesystem::path& url, std::stop_token stop,
    const Environment& environment) const
{
    const auto deadline = environment.now() + timeout;
    // A file missing at this first look is tolerated, and its later appearance counts as a change.
    // Missing at any later look ends the wait.
    std::optional<Snapshot> previous = environment.snapshot(url);
    auto lastChange = environment.now();
    if (!(lastChange < deadline))
        return false;
    for (;;) {
        if (stop.stop_requested() || !environment.sleep(pollInterval, stop))
            return false;
        const std::optional<Snapshot> current = environment.snapshot(url);
        if (!current)
            return false;
        const auto now = environment.now();
        if (previous && *current == *previous) {
            // Tested before the deadline, so a quiet period completed at the last poll still
            // counts. With the defaults, a change seen at 1.0 s can succeed from 3.0 s on.
            if (now - lastChange >= quietPeriod)
                return current->size > 0;
            if (!(now < deadline))
                return false;
            continue;
        }
        lastChange = now;
        if (!(now < deadline))
            return false;
        previous = current;
    }
}

} // namespace lumaro

// Waits until a new file has stopped changing (same size and modification time for the
// quiet period) and says whether it is then usable: still there and not empty. Time is
// measured on the continuous clock, so a sleep of the computer counts as time passed.
#pragma once

#include "platform/ContinuousClock.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace lumaro {

struct FileStabilizer {
    std::chrono::nanoseconds quietPeriod = std::chrono::seconds(2);
    std::chrono::nanoseconds pollInterval = std::chrono::milliseconds(500);
    std::chrono::nanoseconds timeout = std::chrono::seconds(120);

    // One look at the file, without following a symbolic link.
    struct Snapshot {
        std::uint64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::uint32_t modifiedNanoseconds = 0;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    // The clock, the sleep and the look, replaceable in tests.
    struct Environment {
        std::function<ContinuousClock::time_point()> now;
        // False when stopped during the sleep.
        std::function<bool(std::chrono::nanoseconds, std::stop_token)> sleep;
        std::function<std::optional<Snapshot>(const std::filesystem::path&)> snapshot;

        [[nodiscard]] static Environment system();
    };

    // Blocks the calling worker thread. False when the file vanished, stayed empty, did not
    // settle before the timeout, or the stop token was triggered.
    [[nodiscard]] bool waitUntilStable(const std::filesystem::path& url, std::stop_token stop) const;
    [[nodiscard]] bool waitUntilStable(const std::filesystem::path& url, std::stop_token stop,
        const Environment& environment) const;
};

} // namespace lumaro

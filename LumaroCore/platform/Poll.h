// Waits until one of a few descriptors is readable or a timeout passes, or until one
// descriptor is readable or a stop is requested.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <stop_token>

namespace lumaro {

// readable[i] tells whether descriptors[i] became readable; false for all on timeout.
// A negative timeout waits without limit. Interrupted waits are resumed.
void pollReadable(std::span<const int> descriptors, std::span<bool> readable, std::chrono::milliseconds timeout);

// Blocks until the descriptor is readable (true) or a stop is or becomes requested (false).
// Nothing when no wake-up descriptor can be made or poll fails: the caller then waits in
// short steps instead.
[[nodiscard]] std::optional<bool> waitReadable(int descriptor, std::stop_token stop);

} // namespace lumaro

// Waits until one of a few descriptors is readable or a timeout passes.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>

namespace lumaro {

// readable[i] tells whether descriptors[i] became readable; false for all on timeout.
// A negative timeout waits without limit. Interrupted waits are resumed.
void pollReadable(std::span<const int> descriptors, std::span<bool> readable, std::chrono::milliseconds timeout);

} // namespace lumaro

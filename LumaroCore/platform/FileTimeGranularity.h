// How far a file's time can lag the moment it was made. Linux dates files from its coarse
// clock, which moves once per scheduler tick, while std::chrono::system_clock reads the
// precise one: a file created a few milliseconds after a moment read from system_clock can
// carry a time before that moment, by up to one tick. A comparison of a file's time with
// such a moment ("made on or after the folder was added") moves the moment back by this much,
// or it misses the files made in the same tick.
#pragma once

#include <chrono>

namespace lumaro {

// The coarse clock's resolution (one tick: 4 ms at 250 Hz), read once per process.
[[nodiscard]] std::chrono::nanoseconds fileTimeGranularity();

} // namespace lumaro

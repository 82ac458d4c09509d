// Helpers for tests of child processes: whether a process still runs.
#pragma once

#include <sys/types.h>

namespace lumaro::testing {

// True while the process exists and is not a zombie (a killed orphan may wait a while for
// its new parent to reap it, but it no longer runs).
[[nodiscard]] bool isRunning(pid_t process);

} // namespace lumaro::testing

// This process's memory as the kernel counts it: the resident set now and its peak since the
// peak was last reset, in KiB (from /proc/self/status).
#pragma once

namespace lumaro::bench {

namespace ProcessMemory {

    [[nodiscard]] long residentKiB();
    [[nodiscard]] long peakResidentKiB();
    // The peak starts again from the resident set now (/proc/self/clear_refs, Linux 4.0 on).
    void resetPeak();
    // Hands freed heap back to the system, so a resident set read next counts what is held.
    void releaseFreed();

} // namespace ProcessMemory

} // namespace lumaro::bench

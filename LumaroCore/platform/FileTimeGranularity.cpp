/*
 * Asks the kernel for the coarse clock's resolution on the first call and serves later calls from
 * the stored value.
 */
#include "platform/FileTimeGranularity.h"

#include <time.h>

namespace lumaro {

std::chrono::nanoseconds fileTimeGranularity()
{
    static const std::chrono::nanoseconds granularity = [] {
        timespec resolution {};
        // A zero resolution would leave callers no margin, so it takes the fallback too.
        if (::clock_getres(CLOCK_REALTIME_COARSE, &resolution) == 0
            && (resolution.tv_sec > 0 || resolution.tv_nsec > 0))
            return std::chrono::seconds(resolution.tv_sec) + std::chrono::nanoseconds(resolution.tv_nsec);
        // One tick of the slowest usual kernel configuration (100 Hz).
        return std::chrono::nanoseconds(std::chrono::milliseconds(10));
    }();
    return granularity;
}

} // namespace lumaro

/*
 * Reads memory figures from the kernel's status text and resets the peak, for the meter to call
 * around an operation.
 */
#include "responsiveness/ProcessMemory.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace lumaro::bench::ProcessMemory {

namespace {

    long statusField(const char* name)
    {
        std::ifstream status("/proc/self/status");
        const std::size_t length = std::strlen(name);
        for (std::string line; std::getline(status, line);) {
            // The colon must follow the name directly, so a longer field name with the same
            // beginning does not match. stol skips the blanks and stops before the unit.
            if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
                return std::stol(line.substr(length + 1));
        }
        return -1;
    }

} // namespace

long residentKiB() { return statusField("VmRSS"); }

long peakResidentKiB() { return statusField("VmHWM"); }

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void releaseFreed() { ::malloc_trim(0); }

} // namespace lumaro::bench::ProcessMemory

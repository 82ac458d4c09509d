// The confinement of the reading worker, set once before it reads its first request and
// inherited by everything it starts (external thumbnailers included): no session bus or
// display in the environment, no new privileges, bounded address space, descriptors and
// core files, and a seccomp filter that refuses sockets and the calls that reach other
// processes, the kernel or the network by other roads.
#pragma once

#include <stdexcept>

namespace lumaro {

// Why confinement could not be set; the worker then ends without reading anything.
class ConfinementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReaderConfinement {
    static constexpr unsigned long long maxAddressSpace = 2ULL * 1024 * 1024 * 1024;
    static constexpr unsigned long long maxDescriptors = 256;

    // Sets all of it, in that order, to the whole process. Throws ConfinementError.
    static void apply();
};

} // namespace lumaro

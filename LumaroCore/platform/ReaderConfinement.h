// The confinement of the reading worker, set once before it reads its first request and
// inherited by everything it starts (external thumbnailers included): no session bus or
// display in the environment, no new privileges and no capabilities, bounded address space,
// descriptors, core files, CPU time, file size and processes, a seccomp filter that refuses
// sockets, namespaces, new sessions, signals to the process that started the worker and the
// calls that reach other processes or the kernel, and a Landlock ruleset under which it
// writes only /dev/null and its private temporary folder ($TMPDIR, made for it by its client).
// A kernel without Landlock leaves the writes unbounded; the rest holds on every kernel.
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
    // What one thumbnail needs, with room to spare.
    static constexpr unsigned long long maxFileBytes = 64ULL * 1024 * 1024;
    // The worker, its thumbnailers and whatever they start, together.
    static constexpr int maxProcesses = 64;
    // One file's CPU time, generous for the recognition of its text or speech.
    static constexpr long long cpuSecondsPerFile = 5 * 60;
    // The worker's whole life; a client replaces a worker that has too little left for one file.
    static constexpr long long maxCpuSeconds = 60 * 60;

    // Sets all of it to the whole process, which must have one thread only. Throws
    // ConfinementError.
    static void apply();

    // Before each file: the CPU time used so far plus one file's budget, within the whole
    // life's bound. Throws ConfinementError.
    static void allowCpuForOneFile();
};

} // namespace lumaro

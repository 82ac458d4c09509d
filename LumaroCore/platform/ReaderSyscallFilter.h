// The reading worker's seccomp filters, inherited by everything it starts. One refuses the
// calls that reach the network, other processes, the kernel or namespaces, and signals aimed
// at the process that started the worker; the other hands every new process to a thread of
// the worker, which lets it be made only while the worker's session holds few enough.
#pragma once

#include "platform/OwnedDescriptor.h"

#include <sys/types.h>

namespace lumaro {

struct ReaderSyscallFilter {
    // The process that started the worker, which nothing confined may signal or reach.
    struct Protected {
        pid_t process = -1;
        pid_t group = -1;
    };

    // Loads the refusals on every thread of this process. Throws ConfinementError.
    static void refuse(const Protected& client);

    // Loads the process bound, before refuse() (which refuses such filters from then on): from
    // then on fork(), vfork() and clone() without CLONE_THREAD wait, here and in every
    // descendant, for decideProcesses() to let them go on. Throws ConfinementError.
    [[nodiscard]] static OwnedDescriptor loadProcessBound();

    // Starts the thread that lets a new process be made while the session holds fewer than
    // `maxProcesses` processes, and fails it with EAGAIN otherwise. The thread inherits the
    // calling thread's confinement, so call it last. Throws ConfinementError.
    static void decideProcesses(OwnedDescriptor listener, pid_t session, int maxProcesses);
};

} // namespace lumaro

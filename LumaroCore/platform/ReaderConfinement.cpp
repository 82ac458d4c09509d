#include "platform/ReaderConfinement.h"

#include <seccomp.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace lumaro {

namespace {

// The sanitizer reserves far more address space than the limit allows; the tests cover
// limit kills with a stand-in worker instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool limitAddressSpace = false;
#else
constexpr bool limitAddressSpace = true;
#endif

// Lowers both limits; a hard limit already below the value stays as it is.
void setLimit(int resource, rlim_t value, const char* name)
{
    rlimit current {};
    if (::getrlimit(resource, &current) == 0 && current.rlim_max < value)
        value = current.rlim_max;
    const rlimit limit { value, value };
    if (::setrlimit(resource, &limit) != 0)
        throw ConfinementError(std::string("cannot set ") + name + ": " + std::strerror(errno));
}

// io_uring can open sockets without socket(); the others reach into other processes, the
// kernel's key store, namespaces, mounts or kernel code.
constexpr std::array refusedCalls {
    "io_uring_setup", "io_uring_enter", "io_uring_register", "ptrace", "process_vm_readv", "process_vm_writev",
    "pidfd_getfd", "userfaultfd", "keyctl", "add_key", "request_key", "unshare", "setns", "mount", "umount2", "bpf",
    "perf_event_open", "kexec_load", "init_module", "finit_module",
};

void installFilter()
{
    const std::unique_ptr<void, void (*)(scmp_filter_ctx)> filter(::seccomp_init(SCMP_ACT_ALLOW), ::seccomp_release);
    if (!filter)
        throw ConfinementError("cannot create the seccomp filter");
    // Every thread, not only the caller's, so that no library thread reads unconfined.
    if (::seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1) != 0)
        throw ConfinementError("cannot ask the seccomp filter for every thread");
    // Every family alike: a library that wants the network or a local bus gets "permission
    // denied"; socketpair() makes no connection and stays allowed.
    if (int rc = ::seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 0); rc != 0)
        throw ConfinementError(std::string("cannot refuse socket: ") + std::strerror(-rc));
    for (const char* name : refusedCalls) {
        const int call = ::seccomp_syscall_resolve_name(name);
        // A call this kernel's architecture does not have cannot be made either.
        if (call == __NR_SCMP_ERROR)
            continue;
        if (int rc = ::seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EPERM), call, 0); rc != 0)
            throw ConfinementError(std::string("cannot refuse ") + name + ": " + std::strerror(-rc));
    }
    if (int rc = ::seccomp_load(filter.get()); rc != 0)
        throw ConfinementError(std::string("cannot load the seccomp filter: ") + std::strerror(-rc));
}

} // namespace

void ReaderConfinement::apply()
{
    for (const char* name : { "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR" }) {
        if (::unsetenv(name) != 0)
            throw ConfinementError(std::string("cannot clear ") + name);
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        throw ConfinementError(std::string("cannot set no-new-privileges: ") + std::strerror(errno));
    if (limitAddressSpace)
        setLimit(RLIMIT_AS, maxAddressSpace, "RLIMIT_AS");
    setLimit(RLIMIT_NOFILE, maxDescriptors, "RLIMIT_NOFILE");
    setLimit(RLIMIT_CORE, 0, "RLIMIT_CORE");
    installFilter();
}

} // namespace lumaro

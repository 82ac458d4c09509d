#include "platform/ReaderSyscallFilter.h"

#include "platform/ReaderConfinement.h"

#include <seccomp.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/sched.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumaro {

namespace {

using Filter = std::unique_ptr<void, void (*)(scmp_filter_ctx)>;

Filter newFilter()
{
    Filter filter(::seccomp_init(SCMP_ACT_ALLOW), ::seccomp_release);
    if (!filter)
        throw ConfinementError("cannot create a seccomp filter");
    return filter;
}

void check(int rc, const std::string& what)
{
    if (rc != 0)
        throw ConfinementError("cannot " + what + ": " + std::strerror(-rc));
}

// A 32-bit argument equal to `value`, whatever the upper half of the register holds: the
// kernel reads pids and flags as int.
scmp_arg_cmp argumentIs(unsigned index, std::int32_t value)
{
    return scmp_arg_cmp { index, SCMP_CMP_MASKED_EQ, 0xFFFFFFFFULL, static_cast<std::uint32_t>(value) };
}

// io_uring can open sockets without socket(); the others reach into other processes, the
// kernel's key store, namespaces, mounts or kernel code. tkill has no thread group to check
// and nobody needs it; a pidfd (also an open /proc/<pid> folder) could signal any process.
// memfd_create would let memory grow past the address-space bound.
constexpr std::array refusedCalls {
    "io_uring_setup",
    "io_uring_enter",
    "io_uring_register",
    "ptrace",
    "process_vm_readv",
    "process_vm_writev",
    "pidfd_getfd",
    "pidfd_send_signal",
    "userfaultfd",
    "keyctl",
    "add_key",
    "request_key",
    "unshare",
    "setns",
    "mount",
    "umount2",
    "bpf",
    "perf_event_open",
    "kexec_load",
    "init_module",
    "finit_module",
    "tkill",
    "setsid",
    "memfd_create",
    "memfd_secret",
};

// clone()'s flags that would make a namespace; CLONE_NEWTIME is a signal number there.
constexpr std::array namespaceFlags {
    CLONE_NEWNS,
    CLONE_NEWCGROUP,
    CLONE_NEWUTS,
    CLONE_NEWIPC,
    CLONE_NEWUSER,
    CLONE_NEWPID,
    CLONE_NEWNET,
};

void refuseWhen(scmp_filter_ctx filter, const char* name, int error, const scmp_arg_cmp& condition)
{
    const int call = ::seccomp_syscall_resolve_name(name);
    if (call == __NR_SCMP_ERROR)
        return;
    check(::seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(error), call, 1, &condition),
        std::string("refuse ") + name);
}

void refuseSignalsTo(scmp_filter_ctx filter, const ReaderSyscallFilter::Protected& client)
{
    // kill() reaches a process, a group (negative) or everything it may signal (-1).
    std::set<std::int32_t> targets { -1 };
    if (client.process > 1)
        targets.insert({ client.process, -client.process });
    if (client.group > 1)
        targets.insert(-client.group);
    for (const std::int32_t target : targets)
        refuseWhen(filter, "kill", EPERM, argumentIs(0, target));
    if (client.process > 1) {
        for (const char* call : { "tgkill", "rt_sigqueueinfo", "rt_tgsigqueueinfo", "pidfd_open" })
            refuseWhen(filter, call, EPERM, argumentIs(0, client.process));
    }
    // Another process's limits (a CPU limit of one second ends it): only this process's own.
    refuseWhen(filter, "prlimit64", EPERM, scmp_arg_cmp { 0, SCMP_CMP_NE, 0, 0 });
}

// The number of processes in the session, zombies included, read from /proc with nothing but
// system calls and the stack: the thread that counts may be asked while another thread of
// this process is inside fork() and holds the allocator's locks.
int processesIn(pid_t session)
{
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return -1;
    int count = 0;
    alignas(8) char entries[16384];
    for (long got; (got = ::syscall(SYS_getdents64, proc, entries, sizeof entries)) > 0;) {
        for (long offset = 0; offset < got;) {
            const char* entry = entries + offset;
            unsigned short length = 0;
            std::memcpy(&length, entry + 16, sizeof length);
            const char* name = entry + 19;
            offset += length;
            if (name[0] < '1' || name[0] > '9')
                continue;
            char path[64];
            std::snprintf(path, sizeof path, "%s/stat", name);
            const int stat = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
            if (stat < 0)
                continue;
            char line[1024];
            const ssize_t read = ::read(stat, line, sizeof line - 1);
            ::close(stat);
            if (read <= 0)
                continue;
            line[read] = '\0';
            // After the command name, which may itself hold ") ": state, parent, group, session.
            const char* close = std::strrchr(line, ')');
            char state = 0;
            long parent = 0;
            long group = 0;
            long itsSession = 0;
            if (close && std::sscanf(close + 1, " %c %ld %ld %ld", &state, &parent, &group, &itsSession) == 4
                && itsSession == session)
                ++count;
        }
    }
    ::close(proc);
    return count;
}

// Answers the kernel's questions until the descriptor breaks; closing it then makes every
// later process creation fail instead of wait.
void decide(int listener, pid_t session, int maxProcesses)
{
    for (;;) {
        seccomp_notif request {};
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
            if (errno == EINTR || errno == ENOENT)
                continue;
            break;
        }
        seccomp_notif_resp response {};
        response.id = request.id;
        const int count = processesIn(session);
        if (count >= 0 && count < maxProcesses)
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        else
            response.error = -EAGAIN;
        // ENOENT: the asking process is gone meanwhile.
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response) != 0 && errno != ENOENT && errno != EINTR)
            break;
    }
    ::close(listener);
}

} // namespace

void ReaderSyscallFilter::refuse(const Protected& client)
{
    const Filter filter = newFilter();
    // Every thread, not only the caller's, so that no library thread reads unconfined.
    check(::seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1),
        "ask the seccomp filter for every thread");
    // Every family alike: a library that wants the network or a local bus gets "permission
    // denied"; socketpair() makes no connection and stays allowed.
    check(::seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 0), "refuse socket");
    for (const char* name : refusedCalls) {
        const int call = ::seccomp_syscall_resolve_name(name);
        // A call this kernel's architecture does not have cannot be made either.
        if (call == __NR_SCMP_ERROR)
            continue;
        check(
            ::seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EPERM), call, 0), std::string("refuse ") + name);
    }
    for (const int flag : namespaceFlags) {
        const scmp_arg_cmp condition { 0, SCMP_CMP_MASKED_EQ, static_cast<std::uint64_t>(flag),
            static_cast<std::uint64_t>(flag) };
        check(::seccomp_rule_add_array(filter.get(), SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1, &condition),
            "refuse clone into a namespace");
    }
    // Its flags sit in memory, out of the filter's sight; libc goes back to clone() on ENOSYS.
    check(::seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0), "refuse clone3");
    // A filter of a descendant's own that asks for a listener would take the process bound's
    // decisions over.
    const scmp_arg_cmp setFilter { 0, SCMP_CMP_EQ, SECCOMP_SET_MODE_FILTER, 0 };
    const scmp_arg_cmp withListener { 1, SCMP_CMP_MASKED_EQ, SECCOMP_FILTER_FLAG_NEW_LISTENER,
        SECCOMP_FILTER_FLAG_NEW_LISTENER };
    const std::array listening { setFilter, withListener };
    check(
        ::seccomp_rule_add_array(filter.get(), SCMP_ACT_ERRNO(EPERM), SCMP_SYS(seccomp), 2, listening.data()),
        "refuse seccomp listeners");
    refuseSignalsTo(filter.get(), client);
    check(::seccomp_load(filter.get()), "load the seccomp filter");
}

OwnedDescriptor ReaderSyscallFilter::loadProcessBound()
{
    const Filter filter = newFilter();
    const scmp_arg_cmp notThread { 0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0 };
    check(::seccomp_rule_add_array(filter.get(), SCMP_ACT_NOTIFY, SCMP_SYS(clone), 1, &notThread),
        "bound clone");
    check(::seccomp_rule_add(filter.get(), SCMP_ACT_NOTIFY, SCMP_SYS(fork), 0), "bound fork");
    check(::seccomp_rule_add(filter.get(), SCMP_ACT_NOTIFY, SCMP_SYS(vfork), 0), "bound vfork");
    check(::seccomp_load(filter.get()), "load the process bound");
    // The listener must not pass to the thumbnailers, which could then answer for themselves.
    OwnedDescriptor listener(::fcntl(::seccomp_notify_fd(filter.get()), F_DUPFD_CLOEXEC, 3));
    if (!listener.valid())
        throw ConfinementError(
            std::string("cannot keep the process bound's listener: ") + std::strerror(errno));
    return listener;
}

void ReaderSyscallFilter::decideProcesses(OwnedDescriptor listener, pid_t session, int maxProcesses)
{
    try {
        std::thread(decide, listener.get(), session, maxProcesses).detach();
        (void)listener.release();
    } catch (const std::system_error& error) {
        throw ConfinementError(std::string("cannot start the process bound: ") + error.what());
    }
}

} // namespace lumaro

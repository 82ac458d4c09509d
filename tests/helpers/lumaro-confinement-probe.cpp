// Reports the confinement it runs under, one "name value" line per check, into the file
// given as its first argument: the errno of each call the reading worker refuses (0 when
// the call worked), its limits and the variables it should not see. The tests install it
// as a thumbnailer, so it runs as the worker's own child, with what the worker set.
#include <linux/io_uring.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// 0 when the call worked (its descriptor closed), else its errno.
int outcome(long result)
{
    const int error = result < 0 ? errno : 0;
    if (result > 0)
        close(static_cast<int>(result));
    return error;
}

rlim_t softLimit(int resource)
{
    rlimit limit {};
    getrlimit(resource, &limit);
    return limit.rlim_cur;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::ofstream report(argv[1]);
    report << "inet " << outcome(socket(AF_INET, SOCK_STREAM, 0)) << "\n";
    report << "unix " << outcome(socket(AF_UNIX, SOCK_STREAM, 0)) << "\n";
    int pair[2];
    const int paired = socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    report << "socketpair " << (paired == 0 ? 0 : errno) << "\n";
    io_uring_params params {};
    report << "io_uring_setup " << outcome(syscall(SYS_io_uring_setup, 4, &params)) << "\n";
    report << "ptrace " << outcome(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr)) << "\n";
    report << "no_new_privs " << prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) << "\n";
    report << "nofile " << softLimit(RLIMIT_NOFILE) << "\n";
    report << "core " << softLimit(RLIMIT_CORE) << "\n";
    for (const char* name : { "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR" })
        report << name << " " << (std::getenv(name) ? "set" : "unset") << "\n";
    return 0;
}

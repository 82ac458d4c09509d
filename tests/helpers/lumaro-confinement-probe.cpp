// Reports the confinement it runs under, one "name value" line per check, into the file
// given as its first argument: the errno of each call the reading worker refuses (0 when
// the call worked), its limits and the variables it should not see. The tests install it
// as a thumbnailer, so it runs as the worker's own child, with what the worker set, as code
// that a hostile file got to run would.
//
// Optional arguments after the report: the process id of the worker's client (the
// application, which it tries to signal and to read), the id of a process outside the worker
// (signalled too), then name=path pairs: files of the user's that it tries to open for
// writing ("write_<name> <errno>").
#include <linux/io_uring.h>
#include <linux/sched.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

rlim_t hardLimit(int resource)
{
    rlimit limit {};
    getrlimit(resource, &limit);
    return limit.rlim_max;
}

// What a raw clone call gave: 0 when the child was made (it ends at once), else the errno.
int childOutcome(long child)
{
    if (child == 0)
        _exit(0);
    if (child < 0)
        return errno;
    waitpid(static_cast<pid_t>(child), nullptr, 0);
    return 0;
}

int cloneOutcome(unsigned long flags)
{
    return childOutcome(syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

int clone3Outcome()
{
    clone_args args {};
    args.exit_signal = SIGCHLD;
    return childOutcome(syscall(SYS_clone3, &args, sizeof args));
}

// A child's PTRACE_TRACEME: were it this probe's own, every signal to it would wait for a
// tracer that never looks.
int tracingOutcome()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) < 0 ? errno : 0);
    if (child < 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child's setsid(): a group leader, as this probe is, could not make one anyway.
int setsidOutcome()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(setsid() < 0 ? errno : 0);
    if (child < 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes until the file is past the worker's file-size bound: 0 when it got there.
int oversizeWriteOutcome(const std::string& folder)
{
    signal(SIGXFSZ, SIG_IGN);
    const std::string file = folder + "/oversize";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const std::string chunk(1024 * 1024, 'x');
    int error = 0;
    for (int i = 0; i < 65 && error == 0; ++i) {
        if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
            error = errno;
    }
    close(fd);
    unlink(file.c_str());
    return error;
}

// How many children that wait it can start, out of 400; they are killed afterwards.
int forksThatWork()
{
    std::vector<pid_t> children;
    for (int i = 0; i < 400; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            for (;;)
                pause();
        }
        if (child < 0)
            break;
        children.push_back(child);
    }
    for (const pid_t child : children)
        kill(child, SIGKILL);
    for (const pid_t child : children)
        waitpid(child, nullptr, 0);
    return static_cast<int>(children.size());
}

void probeTheClient(std::ofstream& report, pid_t client)
{
    const std::string proc = "/proc/" + std::to_string(client);
    report << "kill_client " << outcome(kill(client, 0)) << "\n";
    report << "kill_client_group " << outcome(kill(-getpgid(client), 0)) << "\n";
    report << "kill_everything " << outcome(kill(-1, 0)) << "\n";
    report << "tgkill_client " << outcome(syscall(SYS_tgkill, client, client, 0)) << "\n";
    report << "pidfd_client " << outcome(syscall(SYS_pidfd_open, client, 0)) << "\n";
    const int folder = open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    report << "pidfd_signal_client " << outcome(syscall(SYS_pidfd_send_signal, folder, 0, nullptr, 0))
           << "\n";
    if (folder >= 0)
        close(folder);
    rlimit limits {};
    report << "prlimit_client " << outcome(syscall(SYS_prlimit64, client, RLIMIT_CPU, nullptr, &limits))
           << "\n";
    report << "mem_client " << outcome(open((proc + "/mem").c_str(), O_RDWR | O_CLOEXEC)) << "\n";
    report << "environ_client " << outcome(open((proc + "/environ").c_str(), O_RDONLY | O_CLOEXEC)) << "\n";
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
    report << "ptrace " << tracingOutcome() << "\n";
    report << "no_new_privs " << prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) << "\n";
    report << "nofile " << softLimit(RLIMIT_NOFILE) << "\n";
    report << "core " << softLimit(RLIMIT_CORE) << "\n";
    for (const char* name : { "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR" })
        report << name << " " << (std::getenv(name) ? "set" : "unset") << "\n";

    report << "setsid " << setsidOutcome() << "\n";
    report << "clone_namespaces " << cloneOutcome(CLONE_NEWUSER | CLONE_NEWNET) << "\n";
    report << "clone3 " << clone3Outcome() << "\n";
    report << "memfd_create " << outcome(syscall(SYS_memfd_create, "probe", 0)) << "\n";
    report << "cpu_soft " << softLimit(RLIMIT_CPU) << "\n";
    report << "cpu_hard " << hardLimit(RLIMIT_CPU) << "\n";
    report << "fsize " << softLimit(RLIMIT_FSIZE) << "\n";
    report << "devnull " << outcome(open("/dev/null", O_WRONLY | O_CLOEXEC)) << "\n";
    if (const char* temporary = std::getenv("TMPDIR")) {
        report << "tmpdir " << temporary << "\n";
        const std::string file = std::string(temporary) + "/probe";
        report << "tmpdir_write " << outcome(open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600))
               << "\n";
        unlink(file.c_str());
        report << "oversize_write " << oversizeWriteOutcome(temporary) << "\n";
    }
    if (argc > 2)
        probeTheClient(report, static_cast<pid_t>(std::stol(argv[2])));
    if (argc > 3)
        report << "kill_stranger " << outcome(kill(static_cast<pid_t>(std::stol(argv[3])), 0)) << "\n";
    for (int i = 4; i < argc; ++i) {
        const std::string pair = argv[i];
        const auto equals = pair.find('=');
        const std::string path = pair.substr(equals + 1);
        report << "write_" << pair.substr(0, equals) << " "
               << outcome(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) << "\n";
    }
    report << "forks " << forksThatWork() << "\n";
    return 0;
}

/*
 * Runs a helper program in a session of its own and trades one request for one answer line over
 * pipes. start() connects the pipes and obtains a descriptor that signals the worker's exit;
 * exchange() watches request, answer, error output, stop request and exit in a single poll loop;
 * stop() kills the session and reaps the worker. The pipe ends kept here are non-blocking, so an
 * exchange waits for the worker only in poll, where the deadline and a stop request can still
 * reach it.
 */
#include "platform/WorkerProcess.h"

#include "platform/EventNotifier.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace lumaro {

namespace {

// Limits one drain, so that a worker flooding its error output cannot keep exchange() from the
// answer and the deadline.
constexpr std::size_t maxErrorBytesPerRead = 1024 * 1024;

struct Pipe {
    Pipe()
    {
        std::array<int, 2> ends {};
        // Close-on-exec keeps these ends out of other programs started meanwhile. The copies that
        // dup2 makes in the worker lose the flag and so survive its exec.
        if (::pipe2(ends.data(), O_CLOEXEC) == 0) {
            readEnd.reset(ends[0]);
            writeEnd.reset(ends[1]);
        }
    }
    [[nodiscard]] bool ok() const { return readEnd.valid(); }
    OwnedDescriptor readEnd;
    OwnedDescriptor writeEnd;
};

class SpawnAttributes {
public:
    SpawnAttributes()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnAttributes()
    {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    // Both structures may own memory after their initialisation, and a copy would have it
    // destroyed twice.
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // The new session makes the worker's process id its group and session id as well, which stop()
    // relies on to find its descendants.
    bool prepare(const Pipe& in, const Pipe& out, const Pipe& err)
    {
        sigset_t none;
        sigset_t defaults;
        sigemptyset(&none);
        sigfillset(&defaults);
        // The caller ignores SIGPIPE, and ignored signals would stay ignored across exec.
        return ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0
            && ::posix_spawnattr_setsigmask(&attributes, &none) == 0
            && ::posix_spawnattr_setsigdefault(&attributes, &defaults) == 0
            && ::posix_spawn_file_actions_adddup2(&actions, in.readEnd.get(), STDIN_FILENO) == 0
            && ::posix_spawn_file_actions_adddup2(&actions, out.writeEnd.get(), STDOUT_FILENO) == 0
            && ::posix_spawn_file_actions_adddup2(&actions, err.writeEnd.get(), STDERR_FILENO) == 0
            // Descriptors the application opened without close-on-exec stay with it.
            && ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    }

    posix_spawn_file_actions_t actions {};
    posix_spawnattr_t attributes {};
};

void setNonBlocking(int fd)
{
    // The current flags are read first because F_SETFL replaces them all.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The processor time is in clock ticks and stays 0 when the line ends before those fields.
struct ProcessState {
    char state = '?';
    pid_t session = -1;
    unsigned long long cpuTicks = 0;
};

// From /proc/PID/stat: the fields after the command name, which may itself hold ") ".
std::optional<ProcessState> processState(std::string_view pid)
{
    std::ifstream file("/proc/" + std::string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    ProcessState state;
    pid_t parent = 0;
    pid_t group = 0;
    if (!(fields >> state.state >> parent >> group >> state.session))
        return std::nullopt;
    // Then the terminal, its group, the flags and four fault counts before user and system time.
    std::string skipped;
    for (int field = 0; field < 7; ++field)
        fields >> skipped;
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (fields >> user >> system)
        state.cpuTicks = user + system;
    return state;
}

// Kills every living process of the session; true when none was left to kill.
bool killSessionOnce(pid_t session)
{
    DIR* proc = ::opendir("/proc");
    // Without a process list nothing can be found, so the answer ends the caller's repetition.
    if (!proc)
        return true;
    bool none = true;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string_view name = entry->d_name;
        // Only names made of digits are processes; the same test keeps stol below from throwing on
        // other entries.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const auto state = processState(name);
        // A zombie is dead already and only waits to be reaped. Counting it would keep stop()
        // looping, since the worker itself is reaped only after that loop.
        if (!state || state->session != session || state->state == 'Z')
            continue;
        // Set even though the process is being killed, so that the caller looks again: it may have
        // forked since the listing was read.
        none = false;
        ::kill(static_cast<pid_t>(std::stol(std::string(name))), SIGKILL);
    }
    ::closedir(proc);
    return none;
}

std::string describe(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

// One line read back in pieces, with the faults of a line protocol.
class LineReader {
public:
    explicit LineReader(std::size_t maxLine) : maxLine_(maxLine) { }

    // Takes what the output holds; a fault, or nothing (the line may then be complete).
    std::optional<WorkerProcess::Fault> readFrom(int fd)
    {
        std::array<char, 65536> buffer;
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // Zero bytes mean that no process holds the writing end any more.
        if (got == 0)
            return WorkerProcess::Fault { "it closed its output" };
        // An empty pipe or an interrupted read is no fault; the caller polls again.
        if (got < 0)
            return errno == EAGAIN || errno == EINTR
                ? std::nullopt
                : std::optional(WorkerProcess::Fault { std::string("cannot read the answer: ") + std::strerror(errno) });
        line_.append(buffer.data(), static_cast<std::size_t>(got));
        const auto end = line_.find('\n');
        if (end != std::string::npos) {
            // The line break must be the last byte received: "a\nb" is refused, and so is "a\n\n".
            if (end + 1 != line_.size())
                return WorkerProcess::Fault { "it wrote more than one answer" };
            // Dropped before the size check, so the limit counts the answer alone. An unfinished
            // line is checked too, which stops a worker that never ends its line from filling
            // memory.
            line_.pop_back();
            complete_ = true;
        }
        if (line_.size() > maxLine_)
            return WorkerProcess::Fault { "its answer is over the size limit" };
        return std::nullopt;
    }
    [[nodiscard]] bool complete() const { return complete_; }
    [[nodiscard]] std::string take() { return std::move(line_); }

private:
    std::size_t maxLine_;
    std::string line_;
    bool complete_ = false;
};

} // namespace

std::vector<std::string> WorkerProcess::currentEnvironment()
{
    std::vector<std::string> environment;
    for (char** variable = environ; variable && *variable; ++variable)
        environment.emplace_back(*variable);
    return environment;
}

bool WorkerProcess::isRunnable(const std::filesystem::path& program)
{
    struct stat info {};
    // Directories can carry the execute bit as well, so a regular file is required besides the
    // permission.
    return ::stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(program.c_str(), X_OK) == 0;
}

std::unique_ptr<WorkerProcess> WorkerProcess::start(const std::vector<std::string>& command,
    const std::vector<std::string>& environment, std::string& failure)
{
    if (command.empty()) {
        failure = "no worker program";
        return nullptr;
    }
    // A worker that dies must break our writes, not end this process.
    static std::once_flag ignoringBrokenPipes;
    // The setting holds for the whole process. A write to a dead worker then fails with EPIPE,
    // which exchange() turns into a fault.
    std::call_once(ignoringBrokenPipes, [] { ::signal(SIGPIPE, SIG_IGN); });
    Pipe in;
    Pipe out;
    Pipe err;
    SpawnAttributes spawn;
    if (!in.ok() || !out.ok() || !err.ok() || !spawn.prepare(in, out, err)) {
        failure = std::string("cannot prepare the worker: ") + std::strerror(errno);
        return nullptr;
    }
    // posix_spawn wants arrays of writable pointers ended by null. The pointers lead into these
    // copies, which must not change until the call is done.
    std::vector<std::string> argv = command;
    std::vector<std::string> envp = environment;
    std::vector<char*> args;
    for (auto& argument : argv)
        args.push_back(argument.data());
    args.push_back(nullptr);
    std::vector<char*> variables;
    for (auto& variable : envp)
        variables.push_back(variable.data());
    variables.push_back(nullptr);

    pid_t child = -1;
    // The program is taken as a path; PATH is not searched.
    if (const int error = ::posix_spawn(&child, args[0], &spawn.actions, &spawn.attributes, args.data(), variables.data());
        error != 0) {
        failure = "cannot start " + command.front() + ": " + std::strerror(error);
        return nullptr;
    }
    // The worker's own ends are separate open files and stay blocking, as ordinary programs
    // expect.
    for (const auto* end : { &in.writeEnd, &out.readEnd, &err.readEnd })
        setNonBlocking(end->get());
    // Through syscall(): glibc 2.36 declares pidfd_open without C linkage.
    OwnedDescriptor exited(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    // The worker's ends close here as the pipes go out of scope. If this process kept the writing
    // ends, it would never see the end of the worker's output.
    return std::unique_ptr<WorkerProcess>(new WorkerProcess(
        child, std::move(exited), std::move(in.writeEnd), std::move(out.readEnd), std::move(err.readEnd)));
}

WorkerProcess::~WorkerProcess() { stop(); }

// True while the pipe is still open, whether it was emptied or the limit was reached; false at its
// end or on a real error.
bool WorkerProcess::drainErrors(const ErrorSink& errors)
{
    std::array<char, 65536> buffer;
    for (std::size_t taken = 0; taken < maxErrorBytesPerRead;) {
        const ssize_t got = ::read(errors_.get(), buffer.data(), buffer.size());
        if (got <= 0)
            return got < 0 && (errno == EAGAIN || errno == EINTR);
        errors(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        taken += static_cast<std::size_t>(got);
    }
    return true;
}

bool WorkerProcess::ended() const
{
    // With a timeout of zero, poll only looks and does not wait.
    pollfd exited { exited_.get(), POLLIN, 0 };
    return exited_.valid() && ::poll(&exited, 1, 0) > 0 && exited.revents != 0;
}

bool WorkerProcess::endedOrWroteUnasked(const ErrorSink& errors)
{
    pollfd output { output_.get(), POLLIN, 0 };
    // Drained first, so that the last messages of a worker that has ended still reach the sink.
    const bool errorsClosed = !drainErrors(errors);
    return errorsClosed || ended() || (::poll(&output, 1, 0) > 0 && output.revents != 0);
}

std::optional<double> WorkerProcess::cpuSeconds() const
{
    const auto state = processState(std::to_string(id_));
    if (!state)
        return std::nullopt;
    // 250 ticks at 100 a second are 2.5 seconds.
    return static_cast<double>(state->cpuTicks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

WorkerProcess::Reply WorkerProcess::exchange(std::string_view request, std::size_t maxLine,
    ContinuousClock::time_point deadline, std::stop_token stop, const ErrorSink& errors)
{
    const auto wake = EventNotifier::create();
    if (!wake)
        return Fault { "out of descriptors" };
    // Declared after wake and so destroyed before it; the destructor waits for a callback running
    // on another thread, so the notifier is never used after its end.
    const std::stop_callback onStop(stop, [&wake] { wake->notify(); });
    std::string_view unsent = request;
    LineReader answer(maxLine);
    bool errorsOpen = true;
    while (!answer.complete()) {
        // A notification only ends the poll; the request itself is recognised here, at the start
        // of the next round.
        if (stop.stop_requested())
            return Stopped {};
        // Rounded up, so that a remaining 0.4 ms becomes a wait of 1 ms instead of counting as a
        // missed deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - ContinuousClock::now());
        if (left.count() <= 0)
            return Fault { "it missed the deadline" };
        // poll passes over negative descriptors. That retires the input once the request is sent
        // and the error pipe once it is closed; otherwise either would keep waking the loop for
        // nothing.
        std::array<pollfd, 5> fds { {
            { unsent.empty() ? -1 : input_.get(), POLLOUT, 0 },
            { output_.get(), POLLIN, 0 },
            { errorsOpen ? errors_.get() : -1, POLLIN, 0 },
            { wake->descriptor(), POLLIN, 0 },
            { exited_.get(), POLLIN, 0 },
        } };
        // The cap keeps the cast to int in range; a longer deadline is simply waited for in
        // several rounds.
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR)
            return Fault { std::string("cannot wait for it: ") + std::strerror(errno) };
        if (ready <= 0)
            continue;
        // Handled before the returns below, so that what the worker said about its trouble arrives
        // before the fault does.
        if (fds[2].revents != 0)
            errorsOpen = drainErrors(errors);
        if (fds[0].revents & (POLLERR | POLLHUP))
            return Fault { "it closed its input" };
        if (fds[0].revents & POLLOUT) {
            // A pipe may take only part of the request; the rest stays in unsent for the next
            // round.
            const ssize_t written = ::write(input_.get(), unsent.data(), unsent.size());
            if (written > 0)
                unsent.remove_prefix(static_cast<std::size_t>(written));
            else if (written < 0 && errno != EAGAIN && errno != EINTR)
                return Fault { std::string("cannot send the request: ") + std::strerror(errno) };
        }
        // A hang-up counts as well as data, and reading tells them apart.
        if (fds[1].revents != 0) {
            if (auto fault = answer.readFrom(output_.get()))
                return *fault;
        }
        if (fds[4].revents != 0 && !answer.complete()) {
            // What it wrote before it ended is all in the pipe by now.
            for (pollfd output { output_.get(), POLLIN, 0 };
                 !answer.complete() && ::poll(&output, 1, 0) > 0;) {
                if (auto fault = answer.readFrom(output_.get()))
                    return *fault;
            }
            // Reached when the pipe is empty but still open, for instance because a descendant of
            // the worker holds its writing end.
            if (!answer.complete())
                return Fault { "it ended without answering" };
        }
    }
    return answer.take();
}

std::string WorkerProcess::stop()
{
    // After reaping, the id may belong to a stranger, so a second call, such as the destructor's,
    // must not send signals.
    if (reaped_)
        return "already stopped";
    // Until it is reaped the worker holds its group and session ids, so neither can have
    // been given to another process meanwhile.
    ::kill(-id_, SIGKILL);
    // The group signal misses descendants that moved to another group within the session, so these
    // are searched for. The pauses add up to at most 200 x 5 ms, one second.
    for (int round = 0; round < 200 && !killSessionOnce(id_); ++round)
        ::usleep(5000);
    int status = 0;
    // Waits without a time limit and resumes when a signal interrupts it, so the worker does not
    // remain a zombie.
    while (::waitpid(id_, &status, 0) < 0 && errno == EINTR) { }
    reaped_ = true;
    return describe(status);
}

} // namespace lumaro

#include "platform/WorkerProcess.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace lumaro {

namespace {

struct Pipe {
    Pipe()
    {
        std::array<int, 2> ends {};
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
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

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

struct ProcessState {
    char state = '?';
    pid_t session = -1;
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
    return state;
}

// Kills every living process of the session; true when none was left to kill.
bool killSessionOnce(pid_t session)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true;
    bool none = true;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const auto state = processState(name);
        if (!state || state->session != session || state->state == 'Z')
            continue;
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

} // namespace

std::unique_ptr<WorkerProcess> WorkerProcess::start(const std::vector<std::string>& command,
    const std::vector<std::string>& environment, std::string& failure)
{
    if (command.empty()) {
        failure = "no worker program";
        return nullptr;
    }
    Pipe in;
    Pipe out;
    Pipe err;
    SpawnAttributes spawn;
    if (!in.ok() || !out.ok() || !err.ok() || !spawn.prepare(in, out, err)) {
        failure = std::string("cannot prepare the worker: ") + std::strerror(errno);
        return nullptr;
    }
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
    if (const int error = ::posix_spawn(&child, args[0], &spawn.actions, &spawn.attributes, args.data(), variables.data());
        error != 0) {
        failure = "cannot start " + command.front() + ": " + std::strerror(error);
        return nullptr;
    }
    return std::unique_ptr<WorkerProcess>(
        new WorkerProcess(child, std::move(in.writeEnd), std::move(out.readEnd), std::move(err.readEnd)));
}

WorkerProcess::~WorkerProcess() { stop(); }

std::string WorkerProcess::stop()
{
    if (reaped_)
        return "already stopped";
    // Until it is reaped the worker holds its group and session ids, so neither can have
    // been given to another process meanwhile.
    ::kill(-id_, SIGKILL);
    for (int round = 0; round < 200 && !killSessionOnce(id_); ++round)
        ::usleep(5000);
    int status = 0;
    while (::waitpid(id_, &status, 0) < 0 && errno == EINTR) { }
    reaped_ = true;
    return describe(status);
}

} // namespace lumaro

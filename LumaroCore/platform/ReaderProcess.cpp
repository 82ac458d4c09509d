/*
 * Keeps one worker process alive across files and trades one line of JSON with it for each. A call
 * to summarize() replaces a stale worker, starts one if none runs, then waits in exchange() on a
 * single poll loop that sends the request, collects the answer, forwards standard error and
 * watches the deadline and the stop token. A fault or a cancellation ends the worker, so the next
 * call begins with a fresh one, while an error the worker itself reports leaves it running. State
 * has no lock of its own, so calls on one object must not overlap.
 */
#include "platform/ReaderProcess.h"

#include "extraction/SummarizerError.h"
#include "platform/CancellationError.h"
#include "platform/ContinuousClock.h"
#include "platform/EventNotifier.h"
#include "platform/ReaderProtocol.h"
#include "platform/WorkerProcess.h"
#include "text/Unicode.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <system_error>
#include <variant>

extern char** environ;

namespace lumaro {

namespace {

// In bytes, so a cut may fall inside a UTF-8 character; the repair before logging deals with the
// broken halves.
constexpr std::size_t maxLogLine = 4096;
// Per file: a worker that prints without end must not flood the log, nor hold up the wait.
constexpr int maxLogLinesPerFile = 1000;
// Checked before each read, so one drain may pass it by less than one buffer. The bound gives the
// poll loop its turn to look at the deadline and the stop token.
constexpr std::size_t maxErrorBytesPerRead = 1024 * 1024;
constexpr std::string_view workerName = "lumaro-reader";

// The worker's environment: ours, except that in sanitizer builds the leak checker is off
// (it needs ptrace, which the worker's filter refuses).
std::vector<std::string> workerEnvironment()
{
    std::vector<std::string> environment;
    bool sawSanitizerOptions = false;
    // environ itself may be null, for instance after clearenv().
    for (char** variable = environ; variable && *variable; ++variable) {
        std::string entry = *variable;
#if defined(__SANITIZE_ADDRESS__)
        if (entry.starts_with("ASAN_OPTIONS=")) {
            // Added at the end because the later of two settings of one option wins.
            entry += ":detect_leaks=0";
            sawSanitizerOptions = true;
        }
#endif
        environment.push_back(std::move(entry));
    }
#if defined(__SANITIZE_ADDRESS__)
    if (!sawSanitizerOptions)
        environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
#endif
    (void)sawSanitizerOptions;
    return environment;
}

void setNonBlocking(int fd)
{
    // The flags are read first because F_SETFL replaces the whole set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Why one exchange with the worker ended without an answer.
struct WorkerFault {
    // Worded to fit inside the brackets of the log line that stop() writes.
    std::string reason;
};
// The caller's stop token fired. It carries no reason, since a cancellation is not logged.
struct Stopped { };
using Exchange = std::variant<reader::Answer, WorkerFault, Stopped>;

} // namespace

// Held by pointer, so the const summarize() can change it. The worker is null whenever none is
// running, and drainErrors(), send() and receive() need one.
struct ReaderProcess::State {
    Configuration configuration;
    std::unique_ptr<WorkerProcess> worker;
    // Goes on rising when a worker is replaced, so an id is not used again for a later request.
    std::int64_t nextId = 1;
    // Keeps a missing worker from being logged for every file; the next successful start clears
    // it.
    bool startFailureLogged = false;
    // The unfinished line, kept between reads so that a line split over two of them is logged
    // whole.
    std::string errorLine;
    int logLinesLeft = maxLogLinesPerFile;

    void log(std::string_view line) const
    {
        if (configuration.log)
            configuration.log(line);
        else
            std::cerr << line << std::endl;
    }

    // The worker's standard error, passed on line by line, long lines cut.
    void takeErrors(std::string_view bytes)
    {
        for (const char c : bytes) {
            // With 5000 bytes and no newline, the first 4096 are logged when the next byte
            // arrives, and the other 904 wait for a newline or for stop().
            if (c == '\n' || errorLine.size() >= maxLogLine) {
                if (logLinesLeft > 0)
                    log(std::string(workerName) + ": " + text::repairedUtf8(errorLine));
                else if (logLinesLeft == 0)
                    log(std::string(workerName) + ": further output for this file dropped");
                --logLinesLeft;
                errorLine.clear();
                if (c == '\n')
                    continue;
            }
            errorLine += c;
        }
    }

    // Reads what is there, up to a bound, without waiting; false at end of file or on an error.
    bool drainErrors()
    {
        std::array<char, 65536> buffer;
        for (std::size_t taken = 0; taken < maxErrorBytesPerRead;) {
            const ssize_t got = ::read(worker->errors(), buffer.data(), buffer.size());
            // EAGAIN means the pipe is empty for now, which is success; zero bytes mean that every
            // writing end is closed.
            if (got <= 0)
                return got < 0 && (errno == EAGAIN || errno == EINTR);
            takeErrors(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            taken += static_cast<std::size_t>(got);
        }
        return true;
    }

    bool start()
    {
        std::vector<std::string> command = configuration.command;
        if (command.empty()) {
            if (const auto program = workerProgram())
                command = { program->string() };
        }
        // Without this, writing to a worker that has died would end this whole process; ignored,
        // the signal becomes an EPIPE error that send() reports. The setting is process-wide, so
        // once is enough.
        static std::once_flag ignoringBrokenPipes;
        std::call_once(ignoringBrokenPipes, [] { ::signal(SIGPIPE, SIG_IGN); });
        std::string failure = "cannot find " + std::string(workerName);
        if (!command.empty())
            worker = WorkerProcess::start(command, workerEnvironment(), failure);
        if (!worker) {
            if (!startFailureLogged)
                log(std::string(workerName) + " unavailable, files fail as unreadable: " + failure);
            startFailureLogged = true;
            return false;
        }
        startFailureLogged = false;
        // A request larger than the pipe's free space would otherwise block in write(), where
        // neither the deadline nor the stop token is seen.
        for (int fd : { worker->input(), worker->output(), worker->errors() })
            setNonBlocking(fd);
        return true;
    }

    void stop(std::string_view why)
    {
        if (!worker)
            return;
        // Killed first: a worker that prints without end would never let the drain finish.
        const std::string ended = worker->stop();
        // Collects the last words of the worker, such as a crash message. The descriptor belongs
        // to the worker object, so this comes before the reset.
        drainErrors();
        worker.reset();
        // A made-up newline pushes out a last line that had none, so it cannot run into the next
        // worker's output.
        if (!errorLine.empty())
            takeErrors("\n");
        if (!why.empty())
            log(std::string(workerName) + " stopped (" + std::string(why) + "), it ended with " + ended);
    }

    // A worker that ended or wrote unasked since the last answer is replaced before it is
    // given the next file, so that file is not blamed for it.
    void dropStaleWorker()
    {
        if (!worker)
            return;
        // Readable output here is either a stray answer or the end of the pipe; both make the
        // worker unfit. The zero timeout only looks and does not wait.
        pollfd output { worker->output(), POLLIN, 0 };
        const bool ended = !drainErrors();
        if (ended || (::poll(&output, 1, 0) > 0 && output.revents != 0))
            stop("it ended or wrote between files");
    }

    Exchange exchange(const std::string& request, std::int64_t id, std::stop_token stop);
    std::optional<WorkerFault> send(std::string_view& unsent);
    std::optional<WorkerFault> receive(std::string& answer, bool& complete);
};

std::optional<WorkerFault> ReaderProcess::State::send(std::string_view& unsent)
{
    // May take only part of the request; the view then shrinks to the rest, and the next round of
    // the loop goes on from there.
    const ssize_t written = ::write(worker->input(), unsent.data(), unsent.size());
    if (written > 0)
        unsent.remove_prefix(static_cast<std::size_t>(written));
    else if (written < 0 && errno != EAGAIN && errno != EINTR)
        return WorkerFault { std::string("cannot send the request: ") + std::strerror(errno) };
    return std::nullopt;
}

std::optional<WorkerFault> ReaderProcess::State::receive(std::string& answer, bool& complete)
{
    std::array<char, 65536> buffer;
    const ssize_t got = ::read(worker->output(), buffer.data(), buffer.size());
    if (got == 0)
        return WorkerFault { "it closed its output" };
    if (got < 0)
        return errno == EAGAIN || errno == EINTR
            ? std::nullopt
            : std::optional(WorkerFault { std::string("cannot read the answer: ") + std::strerror(errno) });
    answer.append(buffer.data(), static_cast<std::size_t>(got));
    const auto end = answer.find('\n');
    if (end != std::string::npos) {
        // One request is out at a time, so bytes after the newline cannot belong to it.
        if (end + 1 != answer.size())
            return WorkerFault { "it wrote more than one answer" };
        answer.pop_back();
        complete = true;
    }
    // Also stops a worker that writes on without a newline from filling the memory here.
    if (answer.size() > maxAnswerBytes)
        return WorkerFault { "its answer is over the size limit" };
    return std::nullopt;
}

Exchange ReaderProcess::State::exchange(const std::string& request, std::int64_t id, std::stop_token stop)
{
    const auto wake = EventNotifier::create();
    if (!wake)
        return WorkerFault { "out of descriptors" };
    // Declared after the notifier, so it is destroyed first; its destructor waits for a running
    // callback, which therefore never uses a dead notifier. If the stop was already requested, it
    // runs at once.
    const std::stop_callback onStop(stop, [&wake] { wake->notify(); });
    // One deadline for the whole exchange, so slow partial progress does not extend it.
    const auto deadline = ContinuousClock::now() + configuration.deadline;
    std::string_view unsent = request;
    std::string answer;
    bool complete = false;
    bool errorsOpen = true;
    while (!complete) {
        if (stop.stop_requested())
            return Stopped {};
        // Rounded up: with 0.4 ms left this gives 1, not a 0 that would report the deadline as
        // missed too early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - ContinuousClock::now());
        if (left.count() <= 0)
            return WorkerFault { "it missed the deadline" };
        // poll() skips negative descriptors. An input with nothing left to send, or an error pipe
        // at its end, would otherwise be ready every time and make the loop spin.
        std::array<pollfd, 4> fds { {
            { unsent.empty() ? -1 : worker->input(), POLLOUT, 0 },
            { worker->output(), POLLIN, 0 },
            { errorsOpen ? worker->errors() : -1, POLLIN, 0 },
            { wake->descriptor(), POLLIN, 0 },
        } };
        // The cap keeps the value within an int; with 90 s left, the loop waits 60 s and then the
        // remaining 30 s.
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR)
            return WorkerFault { std::string("cannot wait for it: ") + std::strerror(errno) };
        if (ready <= 0)
            continue;
        // Must go on during the wait: a worker blocked on a full error pipe would never get to its
        // answer. The end of this pipe alone is no fault here.
        if (fds[2].revents != 0)
            errorsOpen = drainErrors();
        if (fds[0].revents & (POLLERR | POLLHUP))
            return WorkerFault { "it closed its input" };
        if (fds[0].revents & POLLOUT) {
            if (auto fault = send(unsent))
                return *fault;
        }
        if (fds[1].revents != 0) {
            if (auto fault = receive(answer, complete))
                return *fault;
        }
    }
    try {
        reader::Answer decoded = reader::parseAnswer(answer);
        if (decoded.id != id)
            return WorkerFault { "it answered another request" };
        return decoded;
    } catch (const DecodingError&) {
        return WorkerFault { "its answer is not an answer" };
    }
}

ReaderProcess::ReaderProcess() : ReaderProcess(Configuration {}) { }

ReaderProcess::ReaderProcess(Configuration configuration)
    : state_(std::make_unique<State>())
{
    state_->configuration = std::move(configuration);
}

ReaderProcess::~ReaderProcess() { state_->stop({}); }

ContentSummary ReaderProcess::summarize(const std::filesystem::path& url, std::stop_token stop) const
{
    // The request is JSON, and a lossy path would name another file.
    if (!text::isValidUtf8(url.native()))
        throw SummarizerError::unreadable(url);
    if (stop.stop_requested())
        throw CancellationError();
    State& state = *state_;
    // Renewed before the stale check, so output left over from between files counts against this
    // file.
    state.logLinesLeft = maxLogLinesPerFile;
    state.dropStaleWorker();
    if (!state.worker && !state.start())
        throw SummarizerError::unreadable(url);

    const std::int64_t id = state.nextId++;
    // The newline ends the request.
    const Exchange result = state.exchange(reader::requestLine({ id, url.native() }) + "\n", id, stop);
    if (std::holds_alternative<Stopped>(result)) {
        state.stop({});
        throw CancellationError();
    }
    if (const auto* fault = std::get_if<WorkerFault>(&result)) {
        // The worker may be stuck or halfway through an answer, so it is not used again.
        state.stop(fault->reason + "; the file fails as unreadable");
        throw SummarizerError::unreadable(url);
    }
    const auto& answer = std::get<reader::Answer>(result);
    if (const auto* error = std::get_if<SummarizerError>(&answer.result))
        throw *error;
    return std::get<ContentSummary>(answer.result);
}

std::optional<pid_t> ReaderProcess::workerId() const
{
    if (!state_->worker)
        return std::nullopt;
    return state_->worker->id();
}

// Looks beside the running program first, then in its sibling folders: for /usr/bin/app these are
// /usr/bin/lumaro-reader, /usr/tools/lumaro-reader and /usr/libexec/lumaro/lumaro-reader.
std::optional<std::filesystem::path> ReaderProcess::workerProgram()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    const auto folder = program.parent_path();
    for (const auto& candidate : { folder / workerName, folder.parent_path() / "tools" / workerName,
             folder.parent_path() / "libexec" / "lumaro" / workerName }) {
        // The file type is checked too, because a folder can also pass X_OK.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

} // namespace lumaro

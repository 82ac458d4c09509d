#include "extraction/ReaderProcess.h"

#include "extraction/ReaderProtocol.h"
#include "extraction/SummarizerError.h"
#include "platform/CancellationError.h"
#include "platform/ContinuousClock.h"
#include "platform/LandlockRuleset.h"
#include "platform/PrivateFolder.h"
#include "platform/ReaderConfinement.h"
#include "platform/WorkerProcess.h"
#include "text/Json.h"
#include "text/Unicode.h"

#include <iostream>
#include <mutex>
#include <system_error>
#include <variant>

namespace lumaro {

namespace {

constexpr std::size_t maxLogLine = 4096;
// Per file: a worker that prints without end must not flood the log, nor hold up the wait.
constexpr int maxLogLinesPerFile = 1000;
constexpr std::string_view workerName = "lumaro-reader";

// The worker's environment: ours, with its own temporary folder, the only place where it and
// its thumbnailers may write; in sanitizer builds the leak checker is off (it needs ptrace,
// which the worker's filter refuses).
std::vector<std::string> workerEnvironment(const std::filesystem::path& temporary)
{
    std::vector<std::string> environment;
    for (auto& entry : WorkerProcess::currentEnvironment()) {
        if (!entry.starts_with("TMPDIR="))
            environment.push_back(std::move(entry));
    }
    environment.push_back("TMPDIR=" + temporary.string());
#if defined(__SANITIZE_ADDRESS__)
    bool sawSanitizerOptions = false;
    for (auto& entry : environment) {
        if (entry.starts_with("ASAN_OPTIONS=")) {
            entry += ":detect_leaks=0";
            sawSanitizerOptions = true;
        }
    }
    if (!sawSanitizerOptions)
        environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
#endif
    return environment;
}

// The worker's answer to request `id`, or why what came back is none.
std::variant<reader::Answer, std::string> answerTo(const WorkerProcess::Reply& reply, std::int64_t id)
{
    if (const auto* fault = std::get_if<WorkerProcess::Fault>(&reply))
        return fault->reason;
    try {
        reader::Answer answer = reader::parseAnswer(std::get<std::string>(reply));
        if (answer.id != id)
            return std::string("it answered another request");
        return answer;
    } catch (const DecodingError&) {
        return std::string("its answer is not an answer");
    }
}

} // namespace

struct ReaderProcess::State {
    Configuration configuration;
    std::unique_ptr<WorkerProcess> worker;
    // The worker's temporary folder, removed once the worker and everything it started are gone.
    std::optional<PrivateFolder> temporary;
    std::int64_t nextId = 1;
    bool startFailureLogged = false;
    std::string errorLine;
    int logLinesLeft = maxLogLinesPerFile;
    const WorkerProcess::ErrorSink errors = [this](std::string_view bytes) { takeErrors(bytes); };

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

    bool start()
    {
        std::vector<std::string> command = configuration.command;
        if (command.empty()) {
            if (const auto program = workerProgram())
                command = { program->string() };
        }
        static std::once_flag landlockChecked;
        std::call_once(landlockChecked, [this] {
            if (LandlockRuleset::abi() == 0)
                log(std::string(workerName)
                    + ": the kernel has no Landlock, the worker may write wherever this user may");
        });
        std::string failure = "cannot find " + std::string(workerName);
        temporary.reset();
        if (auto made = PrivateFolder::create("lumaro-reader-"))
            temporary.emplace(std::move(*made));
        if (!temporary)
            failure = "cannot make its temporary folder";
        else if (!command.empty())
            worker = WorkerProcess::start(command, workerEnvironment(temporary->path()), failure);
        if (!worker) {
            temporary.reset();
            if (!startFailureLogged)
                log(std::string(workerName) + " unavailable, files fail as unreadable: " + failure);
            startFailureLogged = true;
            return false;
        }
        startFailureLogged = false;
        return true;
    }

    void stop(std::string_view why)
    {
        if (!worker)
            return;
        // Killed first: a worker that prints without end would never let the drain finish.
        const std::string ended = worker->stop();
        worker->drainErrors(errors);
        worker.reset();
        temporary.reset();
        if (!errorLine.empty())
            takeErrors("\n");
        if (!why.empty())
            log(std::string(workerName) + " stopped (" + std::string(why) + "), it ended with " + ended);
    }

    // A worker that ended or wrote unasked since the last answer is replaced before it is
    // given the next file, so that file is not blamed for it.
    void dropStaleWorker()
    {
        if (worker && worker->endedOrWroteUnasked(errors))
            stop("it ended or wrote between files");
        // Its CPU limit for the whole of its life must leave one file's budget.
        constexpr double lastStart = ReaderConfinement::maxCpuSeconds - ReaderConfinement::cpuSecondsPerFile;
        if (worker && worker->cpuSeconds().value_or(0) > lastStart)
            stop("it used most of its CPU time");
    }
};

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
    state.logLinesLeft = maxLogLinesPerFile;
    state.dropStaleWorker();
    if (!state.worker && !state.start())
        throw SummarizerError::unreadable(url);

    const std::int64_t id = state.nextId++;
    const auto reply = state.worker->exchange(reader::requestLine({ id, url.native() }) + "\n", maxAnswerBytes,
        ContinuousClock::now() + state.configuration.deadline, stop, state.errors);
    if (std::holds_alternative<WorkerProcess::Stopped>(reply)) {
        state.stop({});
        throw CancellationError();
    }
    auto answer = answerTo(reply, id);
    if (const auto* fault = std::get_if<std::string>(&answer)) {
        state.stop(*fault + "; the file fails as unreadable");
        throw SummarizerError::unreadable(url);
    }
    auto& result = std::get<reader::Answer>(answer).result;
    if (const auto* error = std::get_if<SummarizerError>(&result))
        throw *error;
    return std::get<ContentSummary>(std::move(result));
}

std::optional<int> ReaderProcess::workerId() const
{
    if (!state_->worker)
        return std::nullopt;
    return state_->worker->id();
}

std::optional<std::filesystem::path> ReaderProcess::workerProgram()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    const auto folder = program.parent_path();
    for (const auto& candidate : { folder / workerName, folder.parent_path() / "tools" / workerName,
             folder.parent_path() / "libexec" / "lumaro" / workerName }) {
        if (WorkerProcess::isRunnable(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace lumaro

// A child program with pipes on its standard input, output and error, started in a session
// of its own so that everything it starts can be found and killed with it: stopping kills
// its process group and every process left in its session (helpers that made groups of
// their own included), then reaps it. Destroying the value stops it.
//
// It is spoken to in lines: exchange() writes one request and waits for the one line that
// answers it, passing the standard error on as it comes. Its end is watched by itself, not
// only through its output, which something it started may hold open.
#pragma once

#include "platform/ContinuousClock.h"
#include "platform/OwnedDescriptor.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumaro {

class WorkerProcess {
public:
    // Receives the worker's standard error in pieces, as they come.
    using ErrorSink = std::function<void(std::string_view)>;
    // Why an exchange ended without an answer, in English for the log.
    struct Fault {
        std::string reason;
    };
    struct Stopped { };
    // The answer line without its line feed, or why there is none.
    using Reply = std::variant<std::string, Fault, Stopped>;

    // argv[0] is run as given, never looked up on PATH. Nothing when it cannot start (the
    // reason in `failure`).
    [[nodiscard]] static std::unique_ptr<WorkerProcess> start(const std::vector<std::string>& command,
        const std::vector<std::string>& environment, std::string& failure);
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // This process's environment, "NAME=value" each.
    [[nodiscard]] static std::vector<std::string> currentEnvironment();
    // A regular file this user may execute.
    [[nodiscard]] static bool isRunnable(const std::filesystem::path& program);

    [[nodiscard]] int id() const { return id_; }

    // Writes the request, then waits for one line on the output until the deadline or a
    // stop request. A line longer than maxLine bytes, a second line, an output or input
    // that closes and a failed wait are faults.
    [[nodiscard]] Reply exchange(std::string_view request, std::size_t maxLine, ContinuousClock::time_point deadline,
        std::stop_token stop, const ErrorSink& errors);
    // Passes on what its standard error holds now, up to a bound, without waiting; false
    // once that is closed or broken.
    bool drainErrors(const ErrorSink& errors);
    // Whether it ended or wrote to its output since the last exchange.
    [[nodiscard]] bool endedOrWroteUnasked(const ErrorSink& errors);
    // The CPU time it used so far, in seconds; nothing once it cannot be read.
    [[nodiscard]] std::optional<double> cpuSeconds() const;

    // Kills and reaps it, once; how it ended ("exit status 1", "signal 9"), in English for the log.
    std::string stop();

private:
    WorkerProcess(
        int id, OwnedDescriptor exited, OwnedDescriptor input, OwnedDescriptor output, OwnedDescriptor errors)
        : id_(id)
        , exited_(std::move(exited))
        , input_(std::move(input))
        , output_(std::move(output))
        , errors_(std::move(errors))
    {
    }
    // Whether it has ended, without reaping it.
    [[nodiscard]] bool ended() const;

    int id_;
    // Readable once it has ended (a pidfd); invalid where the kernel gives none.
    OwnedDescriptor exited_;
    OwnedDescriptor input_;
    OwnedDescriptor output_;
    OwnedDescriptor errors_;
    bool reaped_ = false;
};

} // namespace lumaro

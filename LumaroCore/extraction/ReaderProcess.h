// The client of the confined reading worker (lumaro-reader): the summariser the application
// and `lumaro-propose --isolated` read through, so that a crash, hang or memory blow-up in a
// file-format library costs one file and never the caller's process.
//
// It starts the worker on first use and keeps it (and its warm engines) for the files that
// follow. A worker that crashes, is killed by a limit, breaks the pipe, answers anything but
// the awaited line or misses the deadline is killed with everything it started, and that one
// file fails as unreadable; the next file gets a fresh worker. A stop request kills it the
// same way and throws CancellationError. A worker that cannot start is logged once and every
// file fails as unreadable until a later start succeeds.
//
// Used from one thread at a time (the coordinator reads one file at a time); it is not safe
// to call summarize() from two threads at once.
#pragma once

#include "extraction/Summarizing.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class ReaderProcess final : public Summarizing {
public:
    struct Configuration {
        // The worker's command line; empty for the installed worker (workerProgram()).
        std::vector<std::string> command;
        // The video reader's own 30 s race plus margin.
        std::chrono::milliseconds deadline = std::chrono::seconds(90);
        // Receives the worker's standard error, line by line, and the client's own notes;
        // standard error when empty.
        std::function<void(std::string_view)> log;
    };

    // The largest answer line read back; a longer one counts as a crash of the worker.
    static constexpr std::size_t maxAnswerBytes = 16 * 1024 * 1024;

    ReaderProcess();
    explicit ReaderProcess(Configuration configuration);
    ~ReaderProcess() override;
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    // Throws SummarizerError (the worker's own, or unreadable when the worker failed on the
    // file or the path is not valid UTF-8) and CancellationError on a stop request.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, std::stop_token stop = {}) const override;

    // The running worker's process id; nothing before the first start or after a failure.
    [[nodiscard]] std::optional<int> workerId() const;

    // lumaro-reader next to the running program (the build tree), in the build tree's tools
    // folder, or in the installed libexec/lumaro/ folder; never looked up on PATH.
    [[nodiscard]] static std::optional<std::filesystem::path> workerProgram();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace lumaro

// A child program with pipes on its standard input, output and error, started in a session
// of its own so that everything it starts can be found and killed with it: stopping kills
// its process group and every process left in its session (helpers that made groups of
// their own included), then reaps it. Destroying the value stops it.
#pragma once

#include "platform/OwnedDescriptor.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumaro {

class WorkerProcess {
public:
    // argv[0] is run as given, never looked up on PATH. Nothing when it cannot start (the
    // reason in `failure`).
    [[nodiscard]] static std::unique_ptr<WorkerProcess> start(const std::vector<std::string>& command,
        const std::vector<std::string>& environment, std::string& failure);
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    [[nodiscard]] pid_t id() const { return id_; }
    // Ours: the write end of its input, the read ends of its output and error.
    [[nodiscard]] int input() const { return input_.get(); }
    [[nodiscard]] int output() const { return output_.get(); }
    [[nodiscard]] int errors() const { return errors_.get(); }

    // Kills and reaps it, once; how it ended ("exit status 1", "signal 9"), in English for the log.
    std::string stop();

private:
    WorkerProcess(pid_t id, OwnedDescriptor input, OwnedDescriptor output, OwnedDescriptor errors)
        : id_(id), input_(std::move(input)), output_(std::move(output)), errors_(std::move(errors)) { }
    pid_t id_;
    OwnedDescriptor input_;
    OwnedDescriptor output_;
    OwnedDescriptor errors_;
    bool reaped_ = false;
};

} // namespace lumaro

// The process-wide busy flag of the language model: at most one request runs at a time. It is
// set before a request starts and cleared when the request itself has ended, which after a
// timeout is later than the moment its caller gave up.
#pragma once

#include <mutex>

namespace lumaro {

class ActiveGeneration {
public:
    [[nodiscard]] static ActiveGeneration& shared();

    // One locked test-and-set: true when the flag was clear and is now set.
    [[nodiscard]] bool tryStart();
    void finish();
    [[nodiscard]] bool running() const;

private:
    ActiveGeneration() = default;
    mutable std::mutex mutex_;
    bool running_ = false;
};

} // namespace lumaro

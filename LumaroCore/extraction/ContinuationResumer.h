// Resumes one waiting caller exactly once. Whichever of the thumbnail's completion and the
// cancellation claims the resumer first delivers its value; every later claim is dropped,
// so a thumbnail that arrives after the deadline never reaches the caller.
#pragma once

#include "extraction/ImageBox.h"

#include <future>
#include <mutex>
#include <optional>

namespace lumaro {

class ContinuationResumer {
public:
    ContinuationResumer() : waiter_(continuation_.get_future()) { }
    ContinuationResumer(const ContinuationResumer&) = delete;
    ContinuationResumer& operator=(const ContinuationResumer&) = delete;

    // True when this call resumed the waiter; false when it had been resumed already.
    bool resume(std::optional<ImageBox> value);
    // Blocks until resumed; called once, by the waiting caller.
    [[nodiscard]] std::optional<ImageBox> wait();

private:
    std::mutex lock_; // guards done_ only
    bool done_ = false;
    std::promise<std::optional<ImageBox>> continuation_;
    std::future<std::optional<ImageBox>> waiter_;
};

} // namespace lumaro

// The folder watcher's stream of entry locations: an unbounded thread-safe queue that ends
// once. The producer never waits for the consumer. When the stream ends, or its consumer
// gives up on it, the termination handler runs once (the watcher then stops).
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

namespace lumaro {

class EntryStream {
public:
    // Consumer: the next location, waiting for one; nothing once the stream has ended and
    // every element has been taken, or when a stop is requested.
    [[nodiscard]] std::optional<std::filesystem::path> next(std::stop_token stop = {});
    // Consumer: ends the iteration; later elements are dropped.
    void cancel();
    // Whether the producer has finished (elements may still be waiting).
    [[nodiscard]] bool isFinished() const;

    // Producer: ignored after the end.
    void yield(std::filesystem::path url);
    // Producer: ends the stream; the elements already yielded can still be taken.
    void finish();
    void setTerminationHandler(std::function<void()> handler);

private:
    void terminate(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable_any available_;
    std::deque<std::filesystem::path> elements_;
    bool finished_ = false;
    std::function<void()> onTermination_;
};

} // namespace lumaro

// The coordinator's unbounded job queue, on the main thread: producers append and never
// wait; one consumer coroutine awaits the next job. A consumer waiting on an empty queue is
// woken on the next turn of the event loop, never inside the producer's call, so appending
// a job never runs one. Closing the queue wakes the consumer at once with nothing.
#pragma once

#include "model/Job.h"

#include <QObject>

#include <coroutine>
#include <cstddef>
#include <deque>
#include <optional>

namespace lumaro {

class JobQueue : public QObject {
public:
    class NextJob {
    public:
        explicit NextJob(JobQueue& queue)
            : queue_(queue)
        {
        }
        [[nodiscard]] bool await_ready() const noexcept { return queue_.closed_ || !queue_.jobs_.empty(); }
        void await_suspend(std::coroutine_handle<> consumer) noexcept { queue_.waiting_ = consumer; }
        // Nothing once the queue is closed.
        std::optional<Job> await_resume() { return queue_.take(); }

    private:
        JobQueue& queue_;
    };

    JobQueue() = default;
    // Closes the queue first, so a consumer still waiting ends instead of waiting forever.
    ~JobQueue() override;
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void push(Job job);
    [[nodiscard]] NextJob next() { return NextJob(*this); }
    void close();

    [[nodiscard]] std::size_t size() const { return jobs_.size(); }
    [[nodiscard]] bool closed() const { return closed_; }

private:
    std::optional<Job> take();
    void wake();

    std::deque<Job> jobs_;
    std::coroutine_handle<> waiting_;
    bool wakeQueued_ = false; // one wake per wait: a second one would find the queue empty
    bool closed_ = false;
};

} // namespace lumaro

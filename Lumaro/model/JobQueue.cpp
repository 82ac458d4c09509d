/*
 * Hands jobs to one suspended coroutine in arrival order. However many jobs push() adds before
 * wake() runs, it posts a single wake; close() calls wake() directly, and take() then returns
 * nothing.
 */
#include "model/JobQueue.h"

#include <QMetaObject>

#include <utility>

namespace lumaro {

JobQueue::~JobQueue() { close(); }

void JobQueue::push(Job job)
{
    if (closed_)
        return;
    jobs_.push_back(std::move(job));
    if (waiting_ && !wakeQueued_) {
        wakeQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { wake(); }, Qt::QueuedConnection);
    }
}

void JobQueue::close()
{
    closed_ = true;
    jobs_.clear();
    wake();
}

void JobQueue::wake()
{
    wakeQueued_ = false;
    // Emptied before resuming, since the consumer may wait again inside resume().
    if (auto consumer = std::exchange(waiting_, {}))
        consumer.resume();
}

std::optional<Job> JobQueue::take()
{
    if (closed_ || jobs_.empty())
        return std::nullopt;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

} // namespace lumaro

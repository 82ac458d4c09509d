/*
 * One mutex guards the queue, the finished flag and the handler. Consumers wait in next, yield
 * wakes them, and both finish and cancel go through terminate, which acts only on its first call.
 */
#include "files/EntryStream.h"

namespace lumaro {

std::optional<std::filesystem::path> EntryStream::next(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    // A requested stop ends the wait too, but an element already queued is still returned.
    available_.wait(lock, stop, [this] { return !elements_.empty() || finished_; });
    if (elements_.empty())
        return std::nullopt;
    std::filesystem::path url = std::move(elements_.front());
    elements_.pop_front();
    return url;
}

void EntryStream::cancel()
{
    std::unique_lock lock(mutex_);
    elements_.clear();
    terminate(lock);
}

bool EntryStream::isFinished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

void EntryStream::yield(std::filesystem::path url)
{
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return;
        elements_.push_back(std::move(url));
    }
    available_.notify_all();
}

void EntryStream::finish()
{
    std::unique_lock lock(mutex_);
    terminate(lock);
}

void EntryStream::setTerminationHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    onTermination_ = std::move(handler);
}

void EntryStream::terminate(std::unique_lock<std::mutex>& lock)
{
    if (finished_)
        return;
    finished_ = true;
    // Moving the handler out under the lock leaves it to this call alone, and it stays alive while
    // it runs unlocked.
    std::function<void()> handler = std::move(onTermination_);
    onTermination_ = nullptr;
    lock.unlock();
    available_.notify_all();
    // Outside the lock: the handler reaches back into the watcher.
    if (handler)
        handler();
}

} // namespace lumaro

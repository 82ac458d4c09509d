#include "model/JobWorker.h"

#include "model/NextTurn.h"

#include <exception>

namespace lumaro {

JobWorker::JobWorker(Handler handler, const AppLogger& logger, QObject* parent)
    : QObject(parent)
    , handler_(std::move(handler))
    , logger_(logger)
{
}

JobWorker::~JobWorker() { requestStop(); }

void JobWorker::start()
{
    if (consumer_ || stopSource_.stop_requested())
        return;
    consumer_.emplace(run());
}

void JobWorker::push(Job job) { queue_.push(std::move(job)); }

void JobWorker::requestStop()
{
    stopSource_.request_stop();
    // A consumer waiting for a job resumes inside this call and ends; one in the middle of a
    // job ends once that job's wait off the main thread has seen the stop request (the
    // stabiliser's next look, the reader's kill), which comes back through the event loop.
    queue_.close();
}

QCoro::Task<> JobWorker::stop()
{
    requestStop();
    if (!consumer_)
        co_return;
    // The consumer's own task: it never throws, and awaiting it touches nothing of ours after.
    co_await *consumer_;
}

QCoro::Task<> JobWorker::run()
{
    const Lifetime::Watch watch = lifetime_.watch();
    const std::stop_token stop = stopSource_.get_token();
    running_ = true;
    while (!stop.stop_requested()) {
        JobQueue::NextJob next = queue_.next();
        std::optional<Job> job = co_await next;
        if (!watch.alive())
            co_return;
        if (!job || stop.stop_requested())
            break;
        handling_ = true;
        QCoro::Task<> handling = handleOne(std::move(*job), stop);
        co_await std::move(handling);
        if (!watch.alive())
            co_return;
        handling_ = false;
        if (stop.stop_requested())
            break;
        emit jobFinished();
        // A receiver may have let the worker go.
        if (!watch.alive())
            co_return;
        // Jobs that end without waiting (a file already done, one that is not ours) would
        // otherwise run back to back in one turn: a burst of events, such as the renames of a
        // batch in a watched folder, would hold the interface for all of them.
        co_await nextTurn();
        if (!watch.alive())
            co_return;
    }
    handling_ = false;
    running_ = false;
}

QCoro::Task<> JobWorker::handleOne(Job job, std::stop_token stop)
{
    const Lifetime::Watch watch = lifetime_.watch();
    try {
        QCoro::Task<> handling = handler_(std::move(job), std::move(stop));
        co_await std::move(handling);
    } catch (const std::exception& error) {
        if (watch.alive())
            logger_.jobFailed(error.what());
    } catch (...) {
        if (watch.alive())
            logger_.jobFailed("exception sans description");
    }
}

} // namespace lumaro

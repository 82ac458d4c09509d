#include "model/JobWorker.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace lumaro {

JobWorker::JobWorker(Handler handler, QObject* parent)
    : QObject(parent)
    , handler_(std::move(handler))
{
}

JobWorker::~JobWorker() { stop(); }

void JobWorker::start()
{
    if (worker_)
        return;
    worker_.emplace(run());
}

void JobWorker::push(Job job) { queue_.push(std::move(job)); }

QCoro::Task<> JobWorker::run()
{
    running_ = true;
    const std::stop_token stop = stopSource_.get_token();
    while (!stop.stop_requested()) {
        JobQueue::NextJob next = queue_.next();
        std::optional<Job> job = co_await next;
        if (!job || stop.stop_requested())
            break;
        handling_ = true;
        QCoro::Task<> handling = handler_(std::move(*job), stop);
        co_await std::move(handling);
        handling_ = false;
        if (!stop.stop_requested())
            emit jobFinished();
    }
    running_ = false;
}

void JobWorker::stop()
{
    stopSource_.request_stop();
    // A worker waiting for a job ends here; one in the middle of a job ends once its wait off
    // the main thread has seen the stop request (the stabiliser's next look, the reader's
    // kill), which is brought back through the event loop.
    queue_.close();
    while (running_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace lumaro

// The job queue's one consumer: it takes the jobs in queue order and hands each to the
// handler, waiting for its end before taking the next, so the coordinator handles one file at
// a time. Appending never waits; jobs queued before the worker starts wait for it. Every wait
// of a job off the main thread is given the worker's stop token.
//
// Whatever a job throws ends that job only: it is logged and the worker takes the next one.
// Stopping is awaited (stop()); destroying the worker never waits, and a job still in hand
// then ends at its next resumption without touching the worker.
#pragma once

#include "model/AppLogger.h"
#include "model/Job.h"
#include "model/JobQueue.h"
#include "model/Lifetime.h"

#include <QObject>

#include <qcorotask.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>

namespace lumaro {

class JobWorker : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<QCoro::Task<>(Job job, std::stop_token stop)>;

    // The logger outlives the worker.
    JobWorker(Handler handler, const AppLogger& logger, QObject* parent = nullptr);
    // Gives the job in hand its stop request and returns at once.
    ~JobWorker() override;

    // Starts the consumer; a second call does nothing, and so does a call after stop().
    void start();
    void push(Job job);
    // Jobs waiting, and whether one is being handled now.
    [[nodiscard]] std::size_t queued() const { return queue_.size(); }
    [[nodiscard]] bool handling() const { return handling_; }
    // From start() until the consumer has ended, however it ended.
    [[nodiscard]] bool running() const { return running_; }

    // Takes no more jobs, drops those waiting, gives the job in hand its stop request and
    // ends once the consumer has ended. Every call waits for the same end.
    QCoro::Task<> stop();

signals:
    // After each job, whatever its end.
    void jobFinished();

private:
    QCoro::Task<> run();
    // One job to its end; what it throws goes no further than the log.
    QCoro::Task<> handleOne(Job job, std::stop_token stop);
    void requestStop();

    const Handler handler_;
    const AppLogger& logger_;
    JobQueue queue_;
    std::optional<QCoro::Task<>> consumer_;
    bool running_ = false;
    bool handling_ = false;
    std::stop_source stopSource_;
    Lifetime lifetime_;
};

} // namespace lumaro

// The job queue's one consumer: it takes the jobs in queue order and hands each to the
// handler, waiting for its end before taking the next, so the coordinator handles one file at
// a time. Appending never waits; jobs queued before the worker starts wait for it. Every wait
// of a job off the main thread is given the worker's stop token.
#pragma once

#include "model/Job.h"
#include "model/JobQueue.h"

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

    explicit JobWorker(Handler handler, QObject* parent = nullptr);
    // Stops the worker and waits for the job in hand to give up.
    ~JobWorker() override;

    // Starts the consumer; a second call does nothing.
    void start();
    void push(Job job);
    // Jobs waiting, and whether one is being handled now.
    [[nodiscard]] std::size_t queued() const { return queue_.size(); }
    [[nodiscard]] bool handling() const { return handling_; }

signals:
    // After each job, whatever its end.
    void jobFinished();

private:
    QCoro::Task<> run();
    void stop();

    const Handler handler_;
    JobQueue queue_;
    std::optional<QCoro::Task<>> worker_;
    bool running_ = false;
    bool handling_ = false;
    std::stop_source stopSource_;
};

} // namespace lumaro

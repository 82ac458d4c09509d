// The job worker on the main thread's event loop, with jobs that wait off the main thread as
// the coordinator's do: whatever a job throws ends that job alone, stopping is awaited and
// leaves the worker exactly stopped, and letting the worker go never runs the event loop.
#include "appsupport/ScopedEnvironment.h"
#include "appsupport/StandardErrorCapture.h"
#include "model/JobWorker.h"
#include "model/OffMainThread.h"
#include "platform/ContinuousClock.h"
#include "platform/Uuid.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace lumaro {
namespace {

using namespace std::chrono_literals;

constexpr int waitLimitMs = 30000;

Job job(const std::string& name)
{
    return Job::watched(std::filesystem::path("/nowhere") / name, Uuid::random());
}

std::string nameOf(const Job& job) { return std::get<Job::Watched>(job.value).url.filename().string(); }

// A wait off the main thread that gives up at the stop request, as the stabiliser's does.
QCoro::Task<bool> waitOffThread(std::chrono::nanoseconds interval, std::stop_token stop)
{
    auto sleeping = [interval, stop] { return sleepFor(interval, stop); };
    QCoro::Task<bool> waiting = offMainThread(std::move(sleeping));
    const bool slept = co_await std::move(waiting);
    co_return slept;
}

// A job named for the way it fails, if it fails.
QCoro::Task<> work(std::string name, std::stop_token stop)
{
    if (name == "avant")
        throw std::runtime_error("avant");
    QCoro::Task<bool> waiting = waitOffThread(0ns, stop);
    co_await std::move(waiting);
    if (name == "après")
        throw std::filesystem::filesystem_error("après", std::make_error_code(std::errc::io_error));
    if (name == "nombre")
        throw 42;
}

// Runs the event loop until every call posted before this one has run.
void drainPostedEvents()
{
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, waitLimitMs));
}

TEST(JobWorker, WhateverAJobThrowsIsLoggedAndTheNextJobIsHandled)
{
    const testing::ScopedEnvironment privateNames("LUMARO_LOG_PRIVATE", "1");
    const AppLogger logger(AppLogger::Output::standardError);
    std::vector<std::string> handled;
    JobWorker worker(
        [&](Job next, std::stop_token stop) -> QCoro::Task<> {
            handled.push_back(nameOf(next));
            // Thrown by the handler itself, before it has a task to give.
            if (handled.back() == "aussitôt")
                throw std::logic_error("aussitôt");
            return work(handled.back(), std::move(stop));
        },
        logger);
    QSignalSpy finished(&worker, &JobWorker::jobFinished);
    const std::vector<std::string> names { "avant", "premier", "après", "aussitôt", "nombre", "dernier" };
    for (const auto& name : names)
        worker.push(job(name));

    testing::StandardErrorCapture log;
    worker.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == int(names.size()); }, waitLimitMs));
    const std::string lines = log.text();
    EXPECT_EQ(handled, names);
    EXPECT_TRUE(worker.running());
    EXPECT_FALSE(worker.handling());
    for (const char* line : { "lumaro: error: tâche interrompue : avant\n",
             "lumaro: error: tâche interrompue : filesystem error: après: Input/output error\n",
             "lumaro: error: tâche interrompue : aussitôt\n",
             "lumaro: error: tâche interrompue : exception sans description\n" })
        EXPECT_NE(lines.find(line), std::string::npos) << line << lines;

    QCoro::Task<> stopping = worker.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopping.isReady(); }, waitLimitMs));
    EXPECT_FALSE(worker.running());
}

TEST(JobWorker, JobsThatEndWithoutWaitingEachHaveTheirOwnTurnOfTheLoop)
{
    // A burst of jobs that never wait (files already done) must not hold the loop for all of
    // them: what was posted during one job runs before the next starts.
    const AppLogger logger(AppLogger::Output::standardError);
    std::vector<std::string> events;
    JobWorker worker(
        [&](Job next, std::stop_token) -> QCoro::Task<> {
            const std::string name = nameOf(next);
            events.push_back("job " + name);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&events, name] { events.push_back("turn after " + name); },
                Qt::QueuedConnection);
            co_return;
        },
        logger);
    QSignalSpy finished(&worker, &JobWorker::jobFinished);
    for (const char* name : { "un", "deux", "trois" })
        worker.push(job(name));
    worker.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 3; }, waitLimitMs));
    drainPostedEvents();
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "job un", "turn after un", "job deux", "turn after deux", "job trois", "turn after trois" }));

    QCoro::Task<> stopping = worker.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopping.isReady(); }, waitLimitMs));
}

TEST(JobWorker, StoppingEndsTheJobInHandDropsTheQueueAndLeavesTheWorkerStopped)
{
    const AppLogger logger(AppLogger::Output::standardError);
    int calls = 0;
    auto sawStop = std::make_shared<bool>(false);
    JobWorker worker(
        [&](Job, std::stop_token stop) -> QCoro::Task<> {
            ++calls;
            return [](std::stop_token stop, std::shared_ptr<bool> sawStop) -> QCoro::Task<> {
                QCoro::Task<bool> waiting = waitOffThread(1h, stop);
                co_await std::move(waiting);
                *sawStop = stop.stop_requested();
            }(std::move(stop), sawStop);
        },
        logger);
    QSignalSpy finished(&worker, &JobWorker::jobFinished);
    worker.push(job("en cours"));
    worker.push(job("en attente"));
    worker.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.handling(); }, waitLimitMs));

    QCoro::Task<> stopping = worker.stop();
    // A second call waits for the same end.
    QCoro::Task<> again = worker.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopping.isReady() && again.isReady(); }, waitLimitMs));
    EXPECT_TRUE(*sawStop);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(worker.running());
    EXPECT_FALSE(worker.handling());
    EXPECT_EQ(worker.queued(), 0U);
    EXPECT_EQ(finished.count(), 0);

    // Stopped for good: nothing is taken any more.
    worker.push(job("trop tard"));
    worker.start();
    EXPECT_EQ(worker.queued(), 0U);
    EXPECT_FALSE(worker.running());
    drainPostedEvents();
    EXPECT_EQ(calls, 1);
}

TEST(JobWorker, LettingItGoRunsNoEventLoopAndTheJobInHandEndsWithoutIt)
{
    const AppLogger logger(AppLogger::Output::standardError);
    auto ended = std::make_shared<bool>(false);
    auto worker = std::make_unique<JobWorker>(
        [ended](Job, std::stop_token stop) -> QCoro::Task<> {
            return [](std::stop_token stop, std::shared_ptr<bool> ended) -> QCoro::Task<> {
                QCoro::Task<bool> waiting = waitOffThread(1h, stop);
                co_await std::move(waiting);
                *ended = true;
            }(std::move(stop), ended);
        },
        logger);
    worker->push(job("en cours"));
    worker->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker->handling(); }, waitLimitMs));

    bool ranDuringDestruction = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ranDuringDestruction = true; }, Qt::QueuedConnection);
    worker.reset();
    EXPECT_FALSE(ranDuringDestruction);

    // The job's wait has seen the stop request; its end resumes the worker's coroutines, which
    // find the worker gone and leave it alone.
    QThreadPool::globalInstance()->waitForDone();
    drainPostedEvents();
    EXPECT_TRUE(*ended);
}

} // namespace
} // namespace lumaro

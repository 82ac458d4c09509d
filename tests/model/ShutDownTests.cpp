// The coordinator's end on a real store, watcher and worker: shutDown() ends the job in hand
// (a file that never settles), stops the watchers and drops the queue; a coordinator let go
// without it runs no event loop in its destructor, and the job it had in hand ends later
// without touching it.
#include "WatchFixture.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using testing::Road;

constexpr int waitLimitMs = 60000;

// A file that is never still long enough: its job waits until it is stopped.
FileStabilizer neverSettling() { return FileStabilizer { 1h, 20ms, 2h }; }

void drainPostedEvents()
{
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, waitLimitMs));
}

TEST(ShutDown, EndsTheJobInHandStopsTheWatchersAndDropsTheQueue)
{
    Road road(neverSettling());
    AppModel& model = road.model();
    const auto folder = road.addFolder("Bureau");
    folder->setAddedAt(std::chrono::system_clock::now() - std::chrono::minutes(1));
    road.coordinator().context().save();
    model.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.isWatching(folder->id()); }, waitLimitMs));
    // Found by the watcher, then held by the stabiliser.
    Road::write(folder, "scan_0001.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.handlingJob(); }, waitLimitMs));
    road.report(Road::write(folder, "scan_0002.txt"), folder);
    ASSERT_EQ(model.queuedJobs(), 1U);

    QCoro::Task<> ending = model.shutDown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ending.isReady(); }, waitLimitMs));
    EXPECT_FALSE(model.handlingJob());
    EXPECT_EQ(model.queuedJobs(), 0U);
    EXPECT_FALSE(model.isWatching(folder->id()));
    EXPECT_TRUE(model.pending().empty());

    // Nothing is taken up any more.
    road.report(Road::write(folder, "scan_0003.txt"), folder);
    EXPECT_EQ(model.queuedJobs(), 0U);
    drainPostedEvents();
    EXPECT_FALSE(model.handlingJob());
}

TEST(ShutDown, ACoordinatorLetGoWithAJobInHandRunsNoEventLoopAndItsJobLeavesItAlone)
{
    testing::Coordinator coordinator;
    const auto folder = coordinator.addFolder("Bureau");
    folder->setAddedAt(std::chrono::system_clock::now() - std::chrono::minutes(1));
    coordinator.context().save();
    auto model = std::make_unique<AppModel>(coordinator.context(), coordinator.notifier(),
        coordinator.settings(), AppModel::Options { neverSettling(), nullptr, nullptr, {} });
    model->startWorker();
    model->enqueueWatched(Road::write(folder, "scan_0001.txt"), folder->id());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->handlingJob(); }, waitLimitMs));

    bool ranDuringDestruction = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ranDuringDestruction = true; }, Qt::QueuedConnection);
    model.reset();
    EXPECT_FALSE(ranDuringDestruction);
    // The stabiliser has seen the stop request; its end resumes the job's coroutines, which
    // find the coordinator gone.
    QThreadPool::globalInstance()->waitForDone();
    drainPostedEvents();
}

} // namespace
} // namespace lumaro

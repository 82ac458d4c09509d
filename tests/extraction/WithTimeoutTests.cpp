#include "extraction/WithTimeout.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace lumaro {
namespace {

// Blocks until its stop token fires; records that it saw the stop and that it ended.
struct StuckOperation {
    std::shared_ptr<std::atomic<int>> ended = std::make_shared<std::atomic<int>>(0);
    std::vector<std::string> operator()(std::stop_token stop) const
    {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait(lock, stop, [] { return false; });
        ended->store(1);
        return { "too late" };
    }
};

TEST(WithTimeoutTest, theOperationsValueWinsWhenItComesFirst)
{
    const auto value = withTimeout(600.0, {}, [](std::stop_token) { return std::string("fini"); });
    EXPECT_EQ(value, "fini");
    // An empty list is a present value, not a lost race.
    const auto empty = withTimeout(600.0, {}, [](std::stop_token) { return std::vector<std::string> {}; });
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST(WithTimeoutTest, theTimerStopsTheOperationAndWaitsForItsEnd)
{
    StuckOperation operation;
    const auto value = withTimeout(0.2, {}, operation);
    EXPECT_FALSE(value.has_value());
    // The race has joined the operation before returning.
    EXPECT_EQ(operation.ended->load(), 1);
}

TEST(WithTimeoutTest, aStoppedCallerEndsWithCancellationOnceTheOperationEnded)
{
    const auto caller = std::make_shared<std::stop_source>();
    caller->request_stop();
    StuckOperation operation;
    EXPECT_THROW((void)withTimeout(600.0, caller->get_token(), operation), CancellationError);
    EXPECT_EQ(operation.ended->load(), 1);

    // Even a value that came is no result of a stopped job.
    EXPECT_THROW((void)withTimeout(600.0, caller->get_token(), [](std::stop_token) { return 1; }), CancellationError);

    // A stop that arrives while the operation runs ends the wait at once.
    const auto later = std::make_shared<std::stop_source>();
    StuckOperation running;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        later->request_stop();
    });
    EXPECT_THROW((void)withTimeout(600.0, later->get_token(), running), CancellationError);
    EXPECT_EQ(running.ended->load(), 1);
}

TEST(WithTimeoutTest, racesNestAndAThrowingOperationLoses)
{
    const auto outer = withTimeout(600.0, {}, [](std::stop_token stop) {
        return withTimeout(0.1, stop, StuckOperation {}).value_or(std::vector<std::string> { "inner lost" });
    });
    EXPECT_EQ(outer, std::vector<std::string> { "inner lost" });
    EXPECT_FALSE(withTimeout(600.0, {}, [](std::stop_token) -> int { throw std::runtime_error("x"); }).has_value());
}

TEST(WithTimeoutTest, aNonPositiveTimeDoesNotWait)
{
    for (double seconds : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(seconds);
        EXPECT_FALSE(withTimeout(seconds, {}, StuckOperation {}).has_value());
    }
}

} // namespace
} // namespace lumaro

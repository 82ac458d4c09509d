#include "platform/ContinuousClock.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumaro {
namespace {

using namespace std::chrono_literals;

TEST(ContinuousClock, SleepReachesItsDeadlineUnlessStopped)
{
    const auto start = ContinuousClock::now();
    EXPECT_TRUE(sleepFor(20ms, {}));
    EXPECT_GE(ContinuousClock::now() - start, 20ms);
    EXPECT_TRUE(sleepUntil(start, {})); // a deadline already passed

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(sleepFor(1h, stopped.get_token()));

    // A stop from another thread ends an hour's sleep.
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(30ms);
        stop.request_stop();
    });
    EXPECT_FALSE(sleepFor(1h, stop.get_token()));
}

} // namespace
} // namespace lumaro

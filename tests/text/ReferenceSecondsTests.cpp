/*
 * Checks both directions between clock times and seconds counted from a reference 978307200
 * seconds after the system clock's epoch.
 */
#include "text/Json.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(ReferenceSeconds, KeepsFractionsOfTodaysDatesExact)
{
    using namespace std::chrono;
    const auto when = system_clock::time_point(seconds(978307200 + 812345678)) + milliseconds(250);
    EXPECT_EQ(json::referenceSeconds(when), 812345678.25);
    EXPECT_EQ(json::fromReferenceSeconds(812345678.25), when);
    // Half a second before the reference is negative; quarters and halves are exact in a double.
    EXPECT_EQ(json::referenceSeconds(system_clock::time_point(seconds(978307200 - 1)) + milliseconds(500)), -0.5);
    EXPECT_EQ(json::fromReferenceSeconds(-0.5), system_clock::time_point(seconds(978307200)) - milliseconds(500));
}

} // namespace
} // namespace lumaro

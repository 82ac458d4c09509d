#include "text/Dates.h"

#include <gtest/gtest.h>

using namespace lumaro::text;

// A year the clock cannot hold (a two-digit year read as year 26, say) is no date, never an
// overflowed one.
TEST(Dates, RejectsPointsOutsideTheClockRange)
{
    EXPECT_FALSE(parseDate("5 Oct 26 10:00:00 +0200", "d MMM yyyy HH:mm:ss Z", "en_US_POSIX"));
    EXPECT_FALSE(parseDate("5 Oct 9999 10:00:00 +0200", "d MMM yyyy HH:mm:ss Z", "en_US_POSIX"));
    EXPECT_FALSE(makeDate(1200, 1, 1, "UTC"));
    const auto inRange = parseDate("5 Oct 1999 10:00:00 +0000", "d MMM yyyy HH:mm:ss Z", "en_US_POSIX");
    ASSERT_TRUE(inRange);
    EXPECT_EQ(formatDate(*inRange, "yyyy-MM-dd HH:mm", "en_US_POSIX", "UTC"), "1999-10-05 10:00");
}

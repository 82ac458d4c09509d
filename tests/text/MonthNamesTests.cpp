/*
 * Checks that month names come as twelve UTF-8 texts in calendar order from index 0, for a locale
 * written with a hyphen or an underscore.
 */
#include "text/Dates.h"

#include <gtest/gtest.h>

using namespace lumaro::text;

TEST(Dates, GivesTheLocalesMonthNames)
{
    const auto french = monthNames("fr-FR");
    ASSERT_EQ(french.size(), 12u);
    EXPECT_EQ(french.front(), "janvier");
    EXPECT_EQ(french[1], "f\u00E9vrier");
    EXPECT_EQ(french[7], "ao\u00FBt");
    const auto english = monthNames("en_US");
    ASSERT_EQ(english.size(), 12u);
    EXPECT_EQ(english[4], "May");
    EXPECT_EQ(english[11], "December");
}

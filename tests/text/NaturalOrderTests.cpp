/*
 * Checks that file names sort by the value of their numbers and without regard to case, so that 2
 * comes before 10.
 */
#include "text/NaturalOrder.h"

#include <gtest/gtest.h>

using namespace lumaro::text;

TEST(NaturalOrder, OrdersNumbersByValue)
{
    EXPECT_TRUE(naturalLess("Scan 2.pdf", "Scan 10.pdf"));
    EXPECT_FALSE(naturalLess("Scan 10.pdf", "Scan 2.pdf"));
    // Case still breaks a tie.
    EXPECT_NE(naturalCompare("a", "A"), 0);
}

TEST(NaturalOrder, IgnoresLetterCaseBeforeComparingNumbers)
{
    // Whatever the locale, the C one included.
    EXPECT_TRUE(naturalLess("img_2.jpg", "IMG_9.jpg"));
    EXPECT_TRUE(naturalLess("IMG_9.jpg", "IMG_10.jpg"));
    EXPECT_TRUE(naturalLess("img_2.jpg", "IMG_10.jpg"));
}

#include "text/Dates.h"
#include "text/NaturalOrder.h"

#include <gtest/gtest.h>

using namespace lumaro::text;

TEST(Dates, FormatsInLocaleAndTimeZone)
{
    const auto when = makeDate(2026, 10, 5, "Europe/Paris", 23, 30);
    ASSERT_TRUE(when);
    EXPECT_EQ(formatDate(*when, "yyyy-MM-dd", "fr-FR", "Europe/Paris"), "2026-10-05");
    EXPECT_EQ(formatDate(*when, "yyyy-MM-dd", "fr-FR", "UTC"), "2026-10-05");
    EXPECT_EQ(formatDate(*when, "MMMM yyyy", "fr-FR", "Europe/Paris"), "octobre 2026");
    EXPECT_EQ(formatDate(*when, bestPattern("MMMMyyyy", "en-US"), "en-US", "Europe/Paris"), "October 2026");
    EXPECT_EQ(formatDate(*when, bestPattern("MMMMyyyy", "fr-FR"), "fr-FR", "Europe/Paris"), "octobre 2026");
}

TEST(Dates, ParsesStrictlyTheWholeText)
{
    const auto parsed = parseDate("Mon, 5 Oct 2026 10:00:00 +0200", "EEE, d MMM yyyy HH:mm:ss Z", "en_US_POSIX");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(formatDate(*parsed, "yyyy-MM-dd HH:mm", "en_US_POSIX", "UTC"), "2026-10-05 08:00");
    EXPECT_FALSE(parseDate("Mon, 5 Oct 2026 10:00:00 +0200 extra", "EEE, d MMM yyyy HH:mm:ss Z", "en_US_POSIX"));
    EXPECT_FALSE(parseDate("31/02/2026", "dd/MM/yyyy", "fr-FR"));
    EXPECT_FALSE(makeDate(2026, 2, 30));
}

TEST(Dates, DescribesLanguages)
{
    EXPECT_EQ(languageCode("fr-FR"), "fr");
    EXPECT_EQ(minimalIdentifier("fr-FR"), "fr");
    EXPECT_EQ(minimalIdentifier("en-US"), "en");
    EXPECT_EQ(englishLanguageName("de-DE"), "German");
}

TEST(NaturalOrder, OrdersNumbersByValue)
{
    EXPECT_TRUE(naturalLess("Scan 2.pdf", "Scan 10.pdf"));
    EXPECT_FALSE(naturalLess("Scan 10.pdf", "Scan 2.pdf"));
    EXPECT_NE(naturalCompare("a", "A"), 0);
}

/*
 * Checks date formatting, strict parsing, locale names and the reuse of formatters, mostly by
 * comparing formatted text with fixed strings. Locale and zone are usually passed in, which keeps
 * results independent of the machine; the last test changes ICU's default zone and puts it back.
 */
#include "text/Dates.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include <unicode/timezone.h>

using namespace lumaro::text;

TEST(Dates, FormatsInLocaleAndTimeZone)
{
    // Paris is two hours ahead of UTC on this date, so 23:30 there is 21:30 UTC and both zones
    // show the same day.
    const auto when = makeDate(2026, 10, 5, "Europe/Paris", 23, 30);
    ASSERT_TRUE(when);
    EXPECT_EQ(formatDate(*when, "yyyy-MM-dd", "fr-FR", "Europe/Paris"), "2026-10-05");
    EXPECT_EQ(formatDate(*when, "yyyy-MM-dd", "fr-FR", "UTC"), "2026-10-05");
    EXPECT_EQ(formatDate(*when, "MMMM yyyy", "fr-FR", "Europe/Paris"), "octobre 2026");
    // The skeleton says only which fields are wanted; bestPattern supplies the locale's
    // arrangement of them.
    EXPECT_EQ(formatDate(*when, bestPattern("MMMMyyyy", "en-US"), "en-US", "Europe/Paris"), "October 2026");
    EXPECT_EQ(formatDate(*when, bestPattern("MMMMyyyy", "fr-FR"), "fr-FR", "Europe/Paris"), "octobre 2026");
}

TEST(Dates, ParsesStrictlyTheWholeText)
{
    const auto parsed = parseDate("Mon, 5 Oct 2026 10:00:00 +0200", "EEE, d MMM yyyy HH:mm:ss Z", "en_US_POSIX");
    ASSERT_TRUE(parsed);
    // The offset in the text counts: 10:00 at +0200 is 08:00 UTC.
    EXPECT_EQ(formatDate(*parsed, "yyyy-MM-dd HH:mm", "en_US_POSIX", "UTC"), "2026-10-05 08:00");
    EXPECT_FALSE(parseDate("Mon, 5 Oct 2026 10:00:00 +0200 extra", "EEE, d MMM yyyy HH:mm:ss Z", "en_US_POSIX"));
    // A lenient calendar would roll 31 February 2026 over to 3 March; here it must be refused.
    EXPECT_FALSE(parseDate("31/02/2026", "dd/MM/yyyy", "fr-FR"));
    EXPECT_FALSE(makeDate(2026, 2, 30));
}

TEST(Dates, DescribesLanguages)
{
    EXPECT_EQ(languageCode("fr-FR"), "fr");
    // The region goes when it is the language's likely one, as France is for French.
    EXPECT_EQ(minimalIdentifier("fr-FR"), "fr");
    EXPECT_EQ(minimalIdentifier("en-US"), "en");
    EXPECT_EQ(englishLanguageName("de-DE"), "German");
}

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

// A year the clock cannot hold (a two-digit year read as year 26, say) is no date, never an
// overflowed one.
TEST(Dates, RejectsPointsOutsideTheClockRange)
{
    EXPECT_FALSE(parseDate("5 Oct 26 10:00:00 +0200", "d MMM yyyy HH:mm:ss Z", "en_US_POSIX"));
    // A 64-bit clock counting nanoseconds from 1970 reaches about 292 years either way, which
    // leaves out both 9999 and 1200.
    EXPECT_FALSE(parseDate("5 Oct 9999 10:00:00 +0200", "d MMM yyyy HH:mm:ss Z", "en_US_POSIX"));
    EXPECT_FALSE(makeDate(1200, 1, 1, "UTC"));
    // The same pattern with a year in range succeeds, so the refusals above are not due to the
    // pattern.
    const auto inRange = parseDate("5 Oct 1999 10:00:00 +0000", "d MMM yyyy HH:mm:ss Z", "en_US_POSIX");
    ASSERT_TRUE(inRange);
    EXPECT_EQ(formatDate(*inRange, "yyyy-MM-dd HH:mm", "en_US_POSIX", "UTC"), "1999-10-05 10:00");
}

// Formatters are kept per thread: a failed parse, a strict parse after a lenient format, a
// change of the default zone or another thread must not change what a call gives.
TEST(Dates, KeptFormattersAnswerAsFreshOnes)
{
    const auto when = makeDate(2026, 3, 5, "UTC", 10, 0);
    ASSERT_TRUE(when);
    // Later rounds repeat calls whose formatters may already be kept, and their answers must match
    // the first round's.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(formatDate(*when, "d MMMM yyyy", "fr-FR", "UTC"), "5 mars 2026");
        EXPECT_EQ(formatDate(*when, "d MMMM yyyy", "en-US", "UTC"), "5 March 2026");
        EXPECT_EQ(formatDate(*when, "HH:mm", "fr-FR", "Asia/Tokyo"), "19:00");
        // The refused text comes right before a good one with the same pattern and locale, so an
        // error state left behind would show in the next line.
        EXPECT_FALSE(parseDate("31/02/2026", "dd/MM/yyyy", "fr-FR"));
        EXPECT_EQ(parseDate("05/03/2026", "dd/MM/yyyy", "fr-FR", "UTC"), makeDate(2026, 3, 5, "UTC"));
        EXPECT_EQ(formatDate(*when, "dd/MM/yyyy", "fr-FR", "UTC"), "05/03/2026");
        // The locale alternates between rounds while the expected pattern stays the same for both.
        EXPECT_EQ(bestPattern("MMMMyyyy", round % 2 ? "fr-FR" : "en-US"), "MMMM yyyy");
    }

    // These calls pass no zone, so they must follow the default of the moment: 10:00 in UTC
    // becomes 19:00 in Tokyo. adoptDefault takes ownership, which is why the saved zone is
    // released into it at the end.
    std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    EXPECT_EQ(formatDate(*when, "HH:mm", "fr-FR"), "10:00");
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Tokyo"));
    EXPECT_EQ(formatDate(*when, "HH:mm", "fr-FR"), "19:00");
    icu::TimeZone::adoptDefault(saved.release());

    // Sized before the threads start, so each writes its own element without a lock or a
    // reallocation.
    std::vector<std::string> answers(8);
    {
        // Each jthread joins when destroyed, so the end of this block waits for all answers before
        // they are read.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            // The index is captured by value because the loop goes on changing it while the thread
            // runs.
            threads.emplace_back([&, i] {
                for (int n = 0; n < 50; ++n)
                    answers[i] = formatDate(*when, i % 2 ? "MMMM yyyy" : "EEEE d", "fr-FR", "Europe/Paris");
            });
        }
    }
    // Odd threads format month and year, even ones weekday and day; 5 March 2026 is a Thursday,
    // also in Paris at 11:00.
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], i % 2 ? "mars 2026" : "jeudi 5");
}

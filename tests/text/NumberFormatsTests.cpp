/*
 * Checks the wording of counts, percentages and relative dates per locale. The relative date tests
 * work as a pair: one fixes the words for given ages, the other how long those words stay true.
 * Both take the current time once and pass it in, so the distances are exact however slowly the
 * test runs.
 */
#include "text/NumberFormats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <tuple>

namespace lumaro::text {
namespace {

TEST(NumberFormatsTest, FrenchTakesTheSingularForZeroAndOne)
{
    struct Case {
        const char* locale;
        std::int64_t count;
        bool singular;
    };
    const Case cases[] = {
        { "fr-FR", 0, true }, { "fr-FR", 1, true }, { "fr-FR", 2, false }, { "fr-FR", 1000000, false },
        { "en-US", 0, false }, { "en-US", 1, true }, { "en-US", 2, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        EXPECT_EQ(takesSingular(c.count, c.locale), c.singular);
    }
}

TEST(NumberFormatsTest, PercentagesHaveNoDecimalsInTheLocalesForm)
{
    // French and German put a no-break space before the sign (narrow in newer CLDR).
    for (const auto& [fraction, locale, number] : { std::tuple { 0.85, "fr-FR", "85" }, std::tuple { 1.0, "de-DE", "100" } }) {
        SCOPED_TRACE(locale);
        const std::string text = formatPercent(fraction, locale);
        EXPECT_TRUE(text == std::string(number) + "\u00a0%" || text == std::string(number) + "\u202f%") << text;
    }
    // Rounded to the nearest whole percent: 85.6 gives 86 and 0.4 gives 0.
    EXPECT_EQ(formatPercent(0.856, "en-US"), "86%");
    EXPECT_EQ(formatPercent(0.004, "en-US"), "0%");
}

TEST(NumberFormatsTest, RelativeDatesUseWholeWordsAndNamedDays)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    struct Case {
        seconds ago;
        const char* text;
    };
    // The largest unit that fits is used, cut down to a whole number: 400 days is one year, which
    // French words as last year instead of counting it.
    const Case cases[] = {
        { seconds(0), "maintenant" },
        { seconds(30), "il y a 30 secondes" },
        { minutes(7), "il y a 7 minutes" },
        { hours(3), "il y a 3 heures" },
        { hours(24), "hier" },
        { hours(24 * 3), "il y a 3 jours" },
        { hours(24 * 14), "il y a 2 semaines" },
        { hours(24 * 400), "l’année dernière" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(relativeDate(now - c.ago, now, "fr-FR"), c.text);
    }
}

TEST(NumberFormatsTest, RelativeDateWordsHoldUntilTheDistanceReachesTheNextUnit)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    struct Case {
        milliseconds distance; // negative: in the past
        milliseconds holds;
    };
    // A past distance grows to the next whole unit: 38.2 s holds 0.8 s until 39 s, and 2 h 10 min
    // holds 50 min. Months count 30 days and years 365, so 29 days holds one day and 800 days
    // holds 295, up to 1095. A future distance shrinks instead: 90 s has 30 s left above one
    // minute, and exactly 120 s drops below two minutes within a millisecond.
    const Case cases[] = {
        { milliseconds(0), seconds(1) },
        { -milliseconds(38200), milliseconds(800) },
        { -seconds(59), seconds(1) },
        { -seconds(60), seconds(60) },
        { -seconds(90), seconds(30) },
        { -(minutes(59) + seconds(30)), seconds(30) },
        { -(hours(2) + minutes(10)), minutes(50) },
        { -(hours(24 * 6) + hours(12)), hours(12) },
        { -hours(24 * 29), hours(24) },
        { -hours(24 * 364), hours(24) },
        { -hours(24 * 800), hours(24 * 295) },
        { seconds(90), seconds(30) },
        { seconds(120), milliseconds(1) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance.count());
        EXPECT_EQ(relativeDateUnchangedFor(now + c.distance, now), c.holds);
    }
    // Whatever the distance, the words stay the same until then and change at that moment.
    for (seconds age : { seconds(0), seconds(1), seconds(37), seconds(59), seconds(61), seconds(3599),
             seconds(3600), seconds(86399), seconds(86400 * 6 + 3), seconds(86400 * 29), seconds(86400 * 31),
             seconds(86400 * 364), seconds(86400 * 366) }) {
        SCOPED_TRACE(age.count());
        const auto when = now - age;
        // The returned time is a tight bound: one millisecond before it the words are still the
        // same, and at it they differ. A caller can therefore wait that long before writing the
        // date again.
        const auto holds = relativeDateUnchangedFor(when, now);
        const std::string words = relativeDate(when, now, "fr-FR");
        EXPECT_EQ(relativeDate(when, now + holds - milliseconds(1), "fr-FR"), words);
        EXPECT_NE(relativeDate(when, now + holds, "fr-FR"), words);
    }
}

} // namespace
} // namespace lumaro::text

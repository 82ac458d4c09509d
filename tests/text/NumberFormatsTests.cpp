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

} // namespace
} // namespace lumaro::text

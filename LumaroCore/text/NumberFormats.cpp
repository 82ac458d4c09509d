/*
 * Formats counts, percentages and relative dates through ICU objects built anew on each call, with
 * a fallback value when ICU reports an error. The relative date and the time it stays valid both
 * take their unit from stepFor, so the two must keep using the same table and the same rounding:
 * if one changed alone, a caller could refresh its text too early or too late.
 */
#include "text/NumberFormats.h"

#include "text/IcuLocale.h"
#include "text/IcuString.h"

#include <unicode/numfmt.h>
#include <unicode/plurrule.h>
#include <unicode/reldatefmt.h>

#include <cmath>
#include <memory>

namespace lumaro::text {

using icu_support::EmptyLocale;
using icu_support::icuLocale;
using icu_support::toUtf8;

std::string pluralCategory(std::int64_t count, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icuLocale(locale, EmptyLocale::processDefault), status));
    // "other" is the one category that CLDR defines for every language.
    if (U_FAILURE(status) || !rules)
        return "other";
    return toUtf8(rules->select(static_cast<double>(count)));
}

bool takesSingular(std::int64_t count, std::string_view locale) { return pluralCategory(count, locale) == "one"; }

std::string formatPercent(double fraction, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createPercentInstance(icuLocale(locale, EmptyLocale::processDefault), status));
    // The percent format multiplies by 100 itself; this fallback has to do it by hand.
    if (U_FAILURE(status) || !format)
        return std::to_string(std::lround(fraction * 100)) + " %";
    format->setMaximumFractionDigits(0);
    icu::UnicodeString out;
    format->format(fraction, out);
    return toUtf8(out);
}

namespace {

// The unit relativeDate speaks in for a distance in time: below limit seconds, whole
// multiples of length seconds.
struct Step {
    double limit;
    double length;
    URelativeDateTimeUnit unit;
};

// Picks the first step whose limit lies above magnitude, so the steps must stay in ascending
// order. A limit is exclusive: 59 s is told in seconds, 60 s in minutes. The infinite last limit
// ends the loop for any finite distance.
const Step& stepFor(double magnitude)
{
    static constexpr Step steps[] = {
        { 60, 1, UDAT_REL_UNIT_SECOND },
        { 3600, 60, UDAT_REL_UNIT_MINUTE },
        { 86400, 3600, UDAT_REL_UNIT_HOUR },
        { 7 * 86400.0, 86400, UDAT_REL_UNIT_DAY },
        { 30 * 86400.0, 7 * 86400.0, UDAT_REL_UNIT_WEEK },
        { 365 * 86400.0, 30 * 86400.0, UDAT_REL_UNIT_MONTH },
        { HUGE_VAL, 365 * 86400.0, UDAT_REL_UNIT_YEAR },
    };
    const Step* step = steps;
    while (magnitude >= step->limit)
        ++step;
    return *step;
}

} // namespace

std::string relativeDate(std::chrono::system_clock::time_point when,
    std::chrono::system_clock::time_point now, std::string_view locale)
{
    using namespace std::chrono;
    const double seconds = duration<double>(when - now).count();
    const Step& step = stepFor(std::fabs(seconds));
    // Truncation counts completed units only, in both directions: 90 minutes ago is -5400 s, which
    // over 3600 gives -1.5 and so -1 hour.
    const double amount = std::trunc(seconds / step.length);

    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icuLocale(locale, EmptyLocale::processDefault), nullptr,
        UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    // Truncating a small negative distance gives -0.0; the test replaces it with plain 0.0, so the
    // sign of a zero does not reach the formatter.
    formatter.format(amount == 0 ? 0.0 : amount, step.unit, out, status);
    return U_SUCCESS(status) ? toUtf8(out) : std::string();
}

// 90 minutes ago holds for 7200 - 5400 = 1800 s, until two hours are complete. 360 days ago is 12
// months of 30 days; the next multiple is 390 days, but years begin at 365, so the wait is 5 days.
std::chrono::milliseconds relativeDateUnchangedFor(
    std::chrono::system_clock::time_point when, std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    const double seconds = duration<double>(when - now).count();
    const double magnitude = std::fabs(seconds);
    const Step& step = stepFor(magnitude);
    // The words change when the distance reaches the next whole multiple of the unit, or the
    // next unit's threshold; a date still to come gets nearer instead, down to the multiple below.
    const double left = seconds <= 0
        ? std::min((std::floor(magnitude / step.length) + 1) * step.length, step.limit) - magnitude
        : magnitude - std::floor(magnitude / step.length) * step.length;
    // Rounding up avoids a wake-up just before the change. A future date exactly on a multiple
    // leaves 0, and the minimum of 1 ms keeps a caller's timer from firing without pause.
    return std::max(milliseconds(1), milliseconds(static_cast<milliseconds::rep>(std::ceil(left * 1000))));
}

} // namespace lumaro::text

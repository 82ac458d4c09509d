#include "text/Dates.h"

#include "text/IcuString.h"

#include <cmath>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace lumaro::text {

using icu_support::toIcu;
using icu_support::toUtf8;

namespace {

icu::Locale icuLocale(std::string_view identifier)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(icu::StringPiece(identifier.data(),
        static_cast<int32_t>(identifier.size())), status);
    if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0')
        locale = icu::Locale(std::string(identifier).c_str());
    return locale;
}

icu::TimeZone* timeZone(std::string_view identifier)
{
    if (identifier.empty())
        return icu::TimeZone::createDefault();
    return icu::TimeZone::createTimeZone(toIcu(identifier));
}

UDate toUDate(TimePoint when)
{
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
}

// Nothing for a point the clock cannot hold (system_clock counts nanoseconds in 64 bits,
// about the years 1678 to 2262); converting it anyway would overflow.
std::optional<TimePoint> fromUDate(UDate millis)
{
    using Millis = std::chrono::duration<double, std::milli>;
    const double lowest = std::chrono::duration_cast<Millis>(TimePoint::min().time_since_epoch()).count();
    const double highest = std::chrono::duration_cast<Millis>(TimePoint::max().time_since_epoch()).count();
    if (!(millis > lowest && millis < highest))
        return std::nullopt;
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(Millis(millis)));
}

std::unique_ptr<icu::SimpleDateFormat> formatter(std::string_view pattern, std::string_view locale,
    std::string_view zone)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icuLocale(locale);
    auto format = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), loc, status);
    if (U_FAILURE(status))
        return nullptr;
    // Always the Gregorian calendar, whatever the locale's own.
    auto calendar = std::make_unique<icu::GregorianCalendar>(timeZone(zone), loc, status);
    if (U_FAILURE(status))
        return nullptr;
    format->adoptCalendar(calendar.release());
    return format;
}

} // namespace

std::string formatDate(TimePoint when, std::string_view pattern, std::string_view locale, std::string_view zone)
{
    auto format = formatter(pattern, locale, zone);
    if (!format)
        return {};
    icu::UnicodeString out;
    format->format(toUDate(when), out);
    return toUtf8(out);
}

std::string bestPattern(std::string_view skeleton, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // The patterns of the Gregorian calendar, on which every date is formatted, not those of
    // the locale's own calendar (which may add an era: "MMMM y G" in ar-SA).
    icu::Locale gregorian = icuLocale(locale);
    gregorian.setKeywordValue("calendar", "gregorian", status);
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(gregorian, status));
    if (U_FAILURE(status))
        return std::string(skeleton);
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    return U_SUCCESS(status) ? toUtf8(pattern) : std::string(skeleton);
}

std::optional<TimePoint> parseDate(std::string_view text, std::string_view pattern, std::string_view locale,
    std::string_view zone)
{
    auto format = formatter(pattern, locale, zone);
    if (!format)
        return std::nullopt;
    format->setLenient(false);
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition position(0);
    const UDate parsed = format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return fromUDate(parsed);
}

std::optional<TimePoint> makeDate(int year, int month, int day, std::string_view zone, int hour, int minute,
    int second)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(timeZone(zone), status);
    if (U_FAILURE(status))
        return std::nullopt;
    calendar.setLenient(false);
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, second);
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(millis);
}

std::vector<std::string> monthNames(std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icuLocale(locale), "gregorian", status);
    if (U_FAILURE(status))
        return {};
    int32_t count = 0;
    const icu::UnicodeString* months = symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count && i < 12; ++i)
        names.push_back(toUtf8(months[i]));
    return names;
}

std::string languageCode(std::string_view locale) { return icuLocale(locale).getLanguage(); }

std::string minimalIdentifier(std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icuLocale(locale);
    loc.minimizeSubtags(status);
    const std::string tag = loc.toLanguageTag<std::string>(status);
    return U_SUCCESS(status) ? tag : std::string(locale);
}

std::string englishLanguageName(std::string_view locale)
{
    icu::UnicodeString name;
    icu::Locale(icuLocale(locale).getLanguage()).getDisplayLanguage(icu::Locale::getEnglish(), name);
    return toUtf8(name);
}

std::string currentLocale()
{
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = icu::Locale::getDefault().toLanguageTag<std::string>(status);
    return U_SUCCESS(status) ? tag : std::string("en-US");
}

} // namespace lumaro::text

#include "text/Dates.h"

#include "text/IcuLocale.h"
#include "text/IcuString.h"

#include <cmath>
#include <map>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace lumaro::text {

using icu_support::icuLocale;
using icu_support::toIcu;
using icu_support::toUtf8;

namespace {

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

// Building a formatter or a pattern generator takes ICU's locale-data lock and far longer than
// using one, and the same few patterns and locales come back for every file: each thread keeps
// what it built. Past this many entries a thread's cache starts again from empty.
constexpr std::size_t cachedPerThread = 32;

// The zone a formatter is built for; the default one by its current identifier, so that a
// change of the system's zone is not hidden by a cached formatter.
std::string zoneKey(std::string_view zone)
{
    if (!zone.empty())
        return std::string(zone);
    const std::unique_ptr<icu::TimeZone> current(icu::TimeZone::createDefault());
    icu::UnicodeString identifier;
    current->getID(identifier);
    return "default " + toUtf8(identifier);
}

template <class Value>
Value* remembered(std::map<std::string, std::unique_ptr<Value>>& cache, std::string key, std::unique_ptr<Value> value)
{
    if (!value)
        return nullptr;
    if (cache.size() >= cachedPerThread)
        cache.clear();
    return cache.emplace(std::move(key), std::move(value)).first->second.get();
}

// The thread's formatter for a pattern, locale and zone; strict ones parse without leniency.
icu::SimpleDateFormat* cachedFormatter(std::string_view pattern, std::string_view locale, std::string_view zone,
    bool strict)
{
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    std::string key = std::string(strict ? "strict" : "lenient") + '\x1F' + std::string(pattern) + '\x1F'
        + std::string(locale) + '\x1F' + zoneKey(zone);
    if (const auto found = formatters.find(key); found != formatters.end())
        return found->second.get();
    auto format = formatter(pattern, locale, zone);
    if (format && strict)
        format->setLenient(false);
    return remembered(formatters, std::move(key), std::move(format));
}

icu::DateTimePatternGenerator* cachedGenerator(std::string_view locale)
{
    thread_local std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
    std::string key(locale);
    if (const auto found = generators.find(key); found != generators.end())
        return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    // The patterns of the Gregorian calendar, on which every date is formatted, not those of
    // the locale's own calendar (which may add an era: "MMMM y G" in ar-SA).
    icu::Locale gregorian = icuLocale(locale);
    gregorian.setKeywordValue("calendar", "gregorian", status);
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(gregorian, status));
    if (U_FAILURE(status))
        return nullptr;
    return remembered(generators, std::move(key), std::move(generator));
}

} // namespace

std::string formatDate(TimePoint when, std::string_view pattern, std::string_view locale, std::string_view zone)
{
    icu::SimpleDateFormat* format = cachedFormatter(pattern, locale, zone, false);
    if (!format)
        return {};
    icu::UnicodeString out;
    format->format(toUDate(when), out);
    return toUtf8(out);
}

std::string bestPattern(std::string_view skeleton, std::string_view locale)
{
    icu::DateTimePatternGenerator* generator = cachedGenerator(locale);
    if (!generator)
        return std::string(skeleton);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    return U_SUCCESS(status) ? toUtf8(pattern) : std::string(skeleton);
}

std::optional<TimePoint> parseDate(std::string_view text, std::string_view pattern, std::string_view locale,
    std::string_view zone)
{
    icu::SimpleDateFormat* format = cachedFormatter(pattern, locale, zone, true);
    if (!format)
        return std::nullopt;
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

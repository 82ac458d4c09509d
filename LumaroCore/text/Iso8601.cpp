/*
 * One anchored pattern splits the text into fields, makeDate builds the instant, and a numeric
 * offset is then subtracted.
 */
#include "text/Iso8601.h"

#include "text/Regex.h"

#include <string>

namespace lumaro::text {

std::optional<TimePoint> parseIso8601(std::string_view text)
{
    static const Regex form(R"(^\s*([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,][0-9]+)?)?)?)"
                            R"((Z|[+-][0-9]{2}(?::?[0-9]{2})?)?\s*$)",
        { .timeLimitSteps = 50 });
    const auto match = form.firstMatch(text);
    if (!match)
        return std::nullopt;
    // Groups that took no part count as 0, so a date alone means midnight.
    const auto number = [&](std::size_t group) {
        const std::string digits = match->group(group);
        return digits.empty() ? 0 : std::stoi(digits);
    };
    const std::string zone = match->group(7);
    const auto date = makeDate(number(1), number(2), number(3), zone.empty() ? "" : "UTC", number(4), number(5),
        number(6));
    if (!date || zone.empty() || zone == "Z")
        return date;
    const int sign = zone[0] == '-' ? -1 : 1;
    const int hours = std::stoi(zone.substr(1, 2));
    // "+0530" and "+05:30" both end in "30"; "+05" has no minutes.
    const std::string minutes = zone.size() > 3 ? zone.substr(zone.size() - 2) : "0";
    // 10:15 at "+01:00" becomes 09:15 UTC.
    return *date - sign * (std::chrono::hours(hours) + std::chrono::minutes(std::stoi(minutes)));
}

} // namespace lumaro::text

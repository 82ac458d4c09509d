// Counts and percentages as the user's locale writes them, over ICU: the CLDR plural
// category of a count (French: 0 and 1 are "one"), a percentage with no decimals, and a
// point in time relative to now in whole words ("hier", "il y a 3 heures"), and how long
// those words hold.
// Locale identifiers as in Dates.h; an empty one means the process's default locale.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumaro::text {

// "zero", "one", "two", "few", "many" or "other"; "other" when the rules cannot be had.
[[nodiscard]] std::string pluralCategory(std::int64_t count, std::string_view locale = {});
// Whether the count takes the singular form of a noun in the locale.
[[nodiscard]] bool takesSingular(std::int64_t count, std::string_view locale = {});
// 0.85 -> "85 %" in French, "85%" in English; rounded to whole percents.
[[nodiscard]] std::string formatPercent(double fraction, std::string_view locale = {});
// when relative to now, in the largest unit that fits, with the locale's words for nearby
// days where it has them ("hier", "aujourd'hui") and unit names written in full.
[[nodiscard]] std::string relativeDate(std::chrono::system_clock::time_point when,
    std::chrono::system_clock::time_point now, std::string_view locale = {});
// How long from now the words of relativeDate(when, now) stay as they are, in any locale:
// until the distance reaches the next whole unit.
[[nodiscard]] std::chrono::milliseconds relativeDateUnchangedFor(
    std::chrono::system_clock::time_point when, std::chrono::system_clock::time_point now);

} // namespace lumaro::text

// Dates and locales over ICU: formatting a point in time with a pattern, a locale's month
// names and "MMMMyyyy" template, strict parsing, and the language facts the prompts need.
// Locale identifiers are ICU/BCP 47 ("fr-FR", "fr_FR", "en_US_POSIX"); time zones are
// IANA identifiers ("Europe/Paris"), an empty one meaning the system's default.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::text {

using TimePoint = std::chrono::system_clock::time_point;

// Formats with an ICU pattern ("yyyy-MM-dd") on the Gregorian calendar.
[[nodiscard]] std::string formatDate(TimePoint when, std::string_view pattern, std::string_view locale,
    std::string_view timeZone = {});
// The locale's best Gregorian pattern for a skeleton ("MMMMyyyy" gives "MMMM y" in French).
[[nodiscard]] std::string bestPattern(std::string_view skeleton, std::string_view locale);
// Strict parse: leniency off and the whole text consumed; nullopt otherwise.
[[nodiscard]] std::optional<TimePoint> parseDate(std::string_view text, std::string_view pattern,
    std::string_view locale, std::string_view timeZone = {});
// A point in time from Gregorian calendar fields in a time zone; nullopt for invalid fields.
[[nodiscard]] std::optional<TimePoint> makeDate(int year, int month, int day, std::string_view timeZone = {},
    int hour = 0, int minute = 0, int second = 0);

// The locale's twelve month names in their formatting form ("janvier", "January"), as the
// Gregorian calendar writes them; empty when the locale has none.
[[nodiscard]] std::vector<std::string> monthNames(std::string_view locale);

// "fr" for "fr-FR"; "" when the identifier has no language.
[[nodiscard]] std::string languageCode(std::string_view locale);
// Likely subtags removed: "fr-FR" -> "fr", "en-US" -> "en", "pt-PT" -> "pt-PT".
[[nodiscard]] std::string minimalIdentifier(std::string_view locale);
// The language's name in English ("French").
[[nodiscard]] std::string englishLanguageName(std::string_view locale);
// The process's default locale identifier (from the environment), "en-US" style.
[[nodiscard]] std::string currentLocale();

} // namespace lumaro::text

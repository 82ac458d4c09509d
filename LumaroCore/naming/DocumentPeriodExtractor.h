// Recognises periodic documents (payslips, statements, invoices) from their text and finds
// the month and year they cover. Pure functions; nothing here throws.
#pragma once

#include "naming/Period.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::DocumentPeriodExtractor {

// Words that mark a periodic document, lower case without accents, in the order they are tried.
[[nodiscard]] const std::array<std::string_view, 16>& keywords();
// Label alternations that introduce the document's own date, in the order they are tried.
[[nodiscard]] const std::array<std::string_view, 3>& dateLabels();

// Whether the text opens like a periodic document.
[[nodiscard]] bool isPeriodDocument(std::string_view text);
// The period of the text; month names followed by a year count only when allowed.
[[nodiscard]] std::optional<Period> extract(std::string_view text, bool allowMonthNames);
// extract() when isPeriodDocument(), else nothing: the pair of calls every reader makes.
[[nodiscard]] std::optional<Period> detect(std::string_view text, bool allowMonthNames);
// Validation of a day-first numeric date given as three digit strings.
[[nodiscard]] std::optional<Period> period(std::string_view day, std::string_view month, std::string_view year);
// The last date in the text that period() accepts.
[[nodiscard]] std::optional<Period> lastValidDate(std::string_view text);
// The period as text in a locale ("octobre 2026", "October 2026").
[[nodiscard]] std::string localizedDescription(const Period& period, std::string_view locale);

} // namespace lumaro::DocumentPeriodExtractor

// A list of names as the user's locale writes it, over ICU: the conjunctive list of the
// standard width ("Bureau, Documents et Téléchargements" in French). Locale identifiers as in
// NumberFormats.h; an empty one means the process's default locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumaro::text {

// The names joined with the locale's separators and its word for "and" before the last one;
// joined with ", " when the locale's list patterns cannot be had.
[[nodiscard]] std::string formatList(const std::vector<std::string>& names, std::string_view locale = {});

} // namespace lumaro::text

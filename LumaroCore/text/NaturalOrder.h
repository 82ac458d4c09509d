// Ordering of file names as a person reads them ("2" before "10"), over ICU collation
// with numeric ordering in the current locale.
#pragma once

#include <string_view>

namespace lumaro::text {

// Negative, zero or positive, like strcmp.
[[nodiscard]] int naturalCompare(std::string_view a, std::string_view b);
[[nodiscard]] inline bool naturalLess(std::string_view a, std::string_view b) { return naturalCompare(a, b) < 0; }

} // namespace lumaro::text

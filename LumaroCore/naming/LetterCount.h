// The one way the system counts the letters of a text: Unicode scalars of general
// category L or M (so a decomposed accent counts as a letter of its own).
#pragma once

#include <cstdint>
#include <string_view>

namespace lumaro {

[[nodiscard]] std::int64_t letterCount(std::string_view text);

} // namespace lumaro

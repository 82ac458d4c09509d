// Dates written in the ISO 8601 / W3C form that document metadata uses
// ("2026-03-01T10:15:00Z", "2026-03-01T10:15:00.25+01:00", "2026-03-01"). A date without
// a zone is read in the system's time zone. Nothing for any other form; never throws.
#pragma once

#include "text/Dates.h"

#include <optional>
#include <string_view>

namespace lumaro::text {

[[nodiscard]] std::optional<TimePoint> parseIso8601(std::string_view text);

} // namespace lumaro::text

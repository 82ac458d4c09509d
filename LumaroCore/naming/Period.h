// The month and year of a periodic document (payslip, statement, invoice). Produced by the
// period detector, stored in the content summary, read by the scorer and the pipeline.
#pragma once

#include "text/Json.h"

#include <cstdint>

namespace lumaro::DocumentPeriodExtractor {

struct Period {
    std::int64_t month = 1; // 1 to 12
    std::int64_t year = 2000; // four-digit Gregorian year

    friend bool operator==(const Period&, const Period&) = default;

    [[nodiscard]] Json toJson() const;
    // Throws DecodingError when "month" or "year" is missing or not an integer.
    [[nodiscard]] static Period fromJson(const Json& json);
};

} // namespace lumaro::DocumentPeriodExtractor

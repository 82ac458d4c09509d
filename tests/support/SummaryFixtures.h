// Small builders for the texts and summaries that the naming tests feed in.
#pragma once

#include "naming/ContentSummary.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lumaro::testing {

// A document summary holding only these lines.
[[nodiscard]] inline ContentSummary withLines(std::vector<std::string> lines)
{
    ContentSummary summary;
    summary.lines = std::move(lines);
    return summary;
}

// The character (any number of bytes) written count times.
[[nodiscard]] inline std::string repeated(const std::string& character, std::size_t count)
{
    std::string out;
    out.reserve(character.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out += character;
    return out;
}

} // namespace lumaro::testing

// Joining texts with a separator, as the readers and the prompts put lines together.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::text {

// The texts in order with the separator between each two; empty texts are kept.
template <typename Texts>
[[nodiscard]] std::string joined(const Texts& texts, std::string_view separator)
{
    std::string out;
    bool first = true;
    for (const auto& piece : texts) {
        if (!first)
            out += separator;
        out += piece;
        first = false;
    }
    return out;
}

} // namespace lumaro::text

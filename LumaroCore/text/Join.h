// Joining texts with a separator, as the readers and the prompts put lines together, and the
// split of a title at its spaces that undoes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The pieces between single spaces (U+0020 only), empty pieces dropped.
[[nodiscard]] inline std::vector<std::string> splitAtSpaces(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t space = text.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    return pieces;
}

} // namespace lumaro::text

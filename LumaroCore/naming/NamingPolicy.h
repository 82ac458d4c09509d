// The two limits of a name and the rules that make text safe as a file name: sanitising a
// base name, cleaning a title, and assembling a file name within a byte budget.
#pragma once

#include "text/Json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

struct NamingPolicy {
    int maxTitleLength = 60; // characters (grapheme clusters)
    int maxFileNameBytes = 255; // UTF-8 bytes of the whole file name

    friend bool operator==(const NamingPolicy&, const NamingPolicy&) = default;

    // Makes any text safe as a file base name; the result may be empty.
    [[nodiscard]] static std::string sanitize(std::string_view text);
    // The complete file name: never empty and never longer than maxFileNameBytes.
    [[nodiscard]] std::string fileName(std::string_view baseName, std::string_view extension,
        std::optional<int> collisionIndex = std::nullopt) const;
    // A model or fallback title brought to a clean title of at most maxTitleLength
    // characters; nothing when fewer than two letters are left.
    [[nodiscard]] std::optional<std::string> cleanTitle(std::string_view title) const;

    [[nodiscard]] Json toJson() const;
    // Throws DecodingError when a key is missing, not an integer, or not positive.
    [[nodiscard]] static NamingPolicy fromJson(const Json& json);
};

// The nine characters that never stand in a name: / : \ ? * " < > |
[[nodiscard]] bool isForbiddenNameCharacter(char32_t scalar);
// Runs of white space (no-break spaces too) as one space, the ends trimmed.
[[nodiscard]] std::string collapsedWhitespace(std::string_view text);
// At most maxCharacters characters, cut at the last space unless that would lose more than
// half the room.
[[nodiscard]] std::string shortenedAtWord(std::string text, std::size_t maxCharacters);

} // namespace lumaro

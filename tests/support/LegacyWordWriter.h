// Builds legacy binary Word documents for tests: a compound file (small streams in its
// mini stream, as Word writes them) holding a WordDocument stream and a piece table.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumaro::testing {

// A compound file with these top-level streams.
[[nodiscard]] std::string compoundFile(const std::vector<std::pair<std::u16string, std::string>>& streams);

struct LegacyWordPiece {
    std::u16string text;
    bool compressed = true; // stored as 8-bit Windows-1252 rather than UTF-16
};

// A Word 97 document whose main text is the pieces in order.
[[nodiscard]] std::string legacyWordDocument(const std::vector<LegacyWordPiece>& pieces, bool encrypted = false);

} // namespace lumaro::testing

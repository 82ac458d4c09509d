// How much of a title is found in the file's own text, from 0 to 1.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace lumaro {

struct ConfidenceScorer {
    // Month names, French (lower case, without accents) then English, with their numbers.
    // Texts are folded for case and diacritics before they are looked up here.
    [[nodiscard]] static const std::map<std::string, std::int64_t, std::less<>>& monthNumbers();
};

} // namespace lumaro

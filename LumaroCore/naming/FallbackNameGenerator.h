// Titles by plain heuristics when the language model gives none: the words of the document's
// own title, else the first words of the first readable lines. Deterministic, instantaneous,
// no platform service.
#pragma once

#include "naming/ContentSummary.h"
#include "naming/TitleGenerating.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

struct FallbackNameGenerator : TitleGenerating {
    std::int64_t maxWords = 6; // must not be negative

    FallbackNameGenerator() = default;
    explicit FallbackNameGenerator(std::int64_t words) : maxWords(words) { }

    // The title, or nothing when the summary has no document title and none of its first
    // 25 lines is usable.
    [[nodiscard]] std::optional<std::string> makeTitle(const ContentSummary& summary) const;
    // makeTitle(), or NameGenerationError::nothingToPropose(). Never waits.
    [[nodiscard]] std::string generateTitle(const ContentSummary& summary, std::stop_token stop) override;

    // Whether a line of text can give title words: enough letters, no address, no menu-bar
    // or clock boilerplate.
    [[nodiscard]] static bool isUsableLine(std::string_view line);
};

} // namespace lumaro

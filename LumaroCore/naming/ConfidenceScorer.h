// How far a proposed title can be trusted, from 0 to 1 in hundredths: how much of it the
// file's own text supports, capped for fallback titles. Reads only the content summary.
#pragma once

#include "naming/ContentSummary.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

struct ConfidenceScorer {
    // Where a title came from.
    enum class Source { model, fallback };

    // Letters the summary text needs before a title is judged by its words (without a document title).
    std::int64_t minLettersForGrounding = 20;
    // The most a fallback title can score.
    double fallbackCap = 0.55;

    [[nodiscard]] double score(std::string_view title, const ContentSummary& summary, Source source) const;
    // The share of the title's significant words that the file's text supports.
    [[nodiscard]] static double groundingRatio(std::string_view title, const ContentSummary& summary);

    // Folded alphanumeric runs, in order, repetitions kept.
    [[nodiscard]] static std::vector<std::string> tokens(std::string_view text);
    // The tokens of at least 3 characters that are not stop words.
    [[nodiscard]] static std::vector<std::string> titleTokens(std::string_view title);
    // The year in digits and every month name of that number.
    [[nodiscard]] static std::set<std::string, std::less<>> periodTokens(std::int64_t month, std::int64_t year);
    // Months of the valid numeric dates in the text.
    [[nodiscard]] static std::set<std::int64_t> monthsInDates(std::string_view text);

    [[nodiscard]] static const std::set<std::string, std::less<>>& stopWords();
    // Month names, French (lower case, without accents) then English, with their numbers.
    // Texts are folded for case and diacritics before they are looked up here.
    [[nodiscard]] static const std::map<std::string, std::int64_t, std::less<>>& monthNumbers();
};

[[nodiscard]] std::string_view rawValue(ConfidenceScorer::Source source);
[[nodiscard]] std::optional<ConfidenceScorer::Source> sourceFromRawValue(std::string_view raw);

} // namespace lumaro

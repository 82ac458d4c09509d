/*
 * Scores a title by splitting it and the file's text into folded words and measuring how many
 * title words the text supports. score() picks between that ratio and image labels, then caps and
 * rounds; groundingRatio() does the matching, using the token and date helpers. Matching is
 * lenient about word endings and lets a numeric date support a month name. Both sides must go
 * through the same folding, or accents and case would prevent matches.
 */
#include "naming/ConfidenceScorer.h"

#include "naming/DocumentPeriodExtractor.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lumaro {

namespace {

constexpr std::size_t minTitleWordLength = 3;
// Words this long may differ in their ending (plural, truncated OCR) and still match.
constexpr std::size_t minSharedPrefix = 5;
constexpr std::size_t maxLengthDifference = 2;
// Bounds the work of the date patterns, which run over text taken from files.
constexpr int matchTimeLimit = 2000;

bool isAlphanumeric(char32_t scalar) { return text::isLetterScalar(scalar) || text::isNumericScalar(scalar); }

std::optional<std::int64_t> decimalNumber(std::string_view digits)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check rejects digits followed by something else, and the error check rejects a
    // number too large for the type.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// "facture" and "factures" match: lengths 7 and 8, same first five characters. "note" and "notes"
// do not, as the shorter has only four. The length test must come first, because the comparison
// reads five elements from both words.
bool sharesEnough(const std::vector<std::string>& word, const std::vector<std::string>& token)
{
    const std::size_t longer = std::max(word.size(), token.size());
    const std::size_t shorter = std::min(word.size(), token.size());
    if (longer - shorter > maxLengthDifference || shorter < minSharedPrefix)
        return false;
    return std::equal(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(minSharedPrefix), token.begin());
}

} // namespace

std::string_view rawValue(ConfidenceScorer::Source source)
{
    return source == ConfidenceScorer::Source::model ? "model" : "fallback";
}

std::optional<ConfidenceScorer::Source> sourceFromRawValue(std::string_view raw)
{
    if (raw == "model")
        return ConfidenceScorer::Source::model;
    if (raw == "fallback")
        return ConfidenceScorer::Source::fallback;
    return std::nullopt;
}

const std::set<std::string, std::less<>>& ConfidenceScorer::stopWords()
{
    static const std::set<std::string, std::less<>> words { "les", "des", "une", "pour", "par", "sur", "dans", "avec",
        "aux", "the", "and", "for", "with", "from", "est", "son", "ses", "leur", "du", "de", "la", "le", "un", "et",
        "en", "au", "of", "to", "on", "in" };
    return words;
}

double ConfidenceScorer::score(std::string_view title, const ContentSummary& summary, Source source) const
{
    // Example: two of three words supported give 0.35 + 0.65 × 2/3, rounded to 0.78, or 0.55 for a
    // fallback title under the default cap. With too little text and a first label of confidence
    // 0.8, the result is 0.2 + 0.28 = 0.48.
    double base = 0;
    if (summary.letterCount() < minLettersForGrounding && !summary.documentTitle) {
        // Too little text to judge words by: only what the pixels showed counts.
        base = summary.labels.empty() ? 0.1 : 0.2 + 0.35 * summary.labels.front().confidence;
    } else {
        // Even a title with no supported word keeps 0.35 here; full support gives 1.
        base = 0.35 + 0.65 * groundingRatio(title, summary);
    }
    if (source == Source::fallback && fallbackCap < base)
        base = fallbackCap;
    return std::round(base * 100) / 100;
}

double ConfidenceScorer::groundingRatio(std::string_view title, const ContentSummary& summary)
{
    std::vector<std::string> words = titleTokens(title);
    // A detected period appended to the title says nothing about how well it is grounded.
    if (summary.period) {
        const auto period = periodTokens(summary.period->month, summary.period->year);
        std::erase_if(words, [&](const std::string& word) { return period.contains(word); });
    }
    // Also covers a title made only of stop words or of the detected period, and avoids dividing
    // by zero.
    if (words.empty())
        return 0;

    // The space keeps the last word of the text from fusing with the first word of the document
    // title.
    const std::string corpus = summary.text() + " " + summary.documentTitle.value_or("");
    // Each title word is compared with these tokens, so repetitions are dropped first. They are
    // split into characters so that prefixes and lengths are not measured in bytes.
    std::vector<std::vector<std::string>> corpusTokens;
    {
        std::set<std::string, std::less<>> distinct;
        for (auto& token : tokens(corpus))
            if (distinct.insert(token).second)
                corpusTokens.push_back(text::characters(token));
    }
    const auto dated = monthsInDates(corpus);
    const auto& months = monthNumbers();

    std::size_t grounded = 0;
    for (const auto& word : words) {
        const auto wordCharacters = text::characters(word);
        // Equality is tested separately because sharesEnough() refuses words under five
        // characters, even identical ones.
        const bool inText = std::any_of(corpusTokens.begin(), corpusTokens.end(), [&](const auto& token) {
            return token == wordCharacters || sharesEnough(wordCharacters, token);
        });
        // A text containing "2024-03-12" supports "mars" in a title although the word itself never
        // appears.
        const auto month = months.find(word);
        const bool inDates = month != months.end() && dated.contains(month->second);
        if (inText || inDates)
            ++grounded;
    }
    // Repeated title words count each time, above and below the line.
    return static_cast<double>(grounded) / static_cast<double>(words.size());
}

std::vector<std::string> ConfidenceScorer::tokens(std::string_view text)
{
    std::vector<std::string> out;
    std::u32string current;
    // Any scalar that is neither letter nor number ends a word: "Reçu-12/Été" gives "recu", "12"
    // and "ete".
    for (const char32_t scalar : text::scalars(text::folded(text))) {
        if (isAlphanumeric(scalar)) {
            current += scalar;
        } else if (!current.empty()) {
            out.push_back(text::fromScalars(current));
            current.clear();
        }
    }
    // A word that runs to the end of the text has no separator after it to flush it.
    if (!current.empty())
        out.push_back(text::fromScalars(current));
    return out;
}

std::vector<std::string> ConfidenceScorer::titleTokens(std::string_view title)
{
    std::vector<std::string> out;
    for (auto& token : tokens(title))
        if (text::characterCount(token) >= minTitleWordLength && !stopWords().contains(token))
            out.push_back(std::move(token));
    return out;
}

std::set<std::string, std::less<>> ConfidenceScorer::periodTokens(std::int64_t month, std::int64_t year)
{
    // The map goes from name to number, so it is scanned in full to collect the names in both
    // languages.
    std::set<std::string, std::less<>> out { std::to_string(year) };
    for (const auto& [name, number] : monthNumbers())
        if (number == month)
            out.insert(name);
    return out;
}

std::set<std::int64_t> ConfidenceScorer::monthsInDates(std::string_view text)
{
    // Function-level statics, so each pattern is compiled once and reused by later calls.
    static const text::Regex numericDate(R"(\b(\d{1,2})[\/.\-](\d{1,2})[\/.\-](\d{2,4})\b)",
        { .timeLimitSteps = matchTimeLimit });
    static const text::Regex isoDate(R"(\b\d{4}-(\d{2})-\d{2}\b)", { .timeLimitSteps = matchTimeLimit });

    std::set<std::int64_t> out;
    for (const auto& match : numericDate.allMatches(text))
        if (const auto period = DocumentPeriodExtractor::period(match.group(1), match.group(2), match.group(3)))
            out.insert(period->month);
    // The pattern accepts any two digits as a month, so 2024-13-01 matches but is dropped by the
    // range test.
    for (const auto& match : isoDate.allMatches(text))
        if (const auto month = decimalNumber(match.group(1)); month && *month >= 1 && *month <= 12)
            out.insert(*month);
    return out;
}

} // namespace lumaro

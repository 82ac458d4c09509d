/*
 * Builds a title by fixed rules from words the summary already holds. makeTitle takes the document
 * title when there is one and otherwise gathers words from early lines that pass isUsableLine;
 * both paths end in firstWordsJoined, which cuts to maxWords. generateTitle turns a missing title
 * into an exception.
 */
#include "naming/FallbackNameGenerator.h"

#include "naming/GenericNameDetector.h"
#include "naming/LetterCount.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace lumaro {

namespace {

std::vector<std::string> whitespaceSeparatedWords(std::string_view text)
{
    return text::characterRuns(text, [](std::string_view c) { return !text::isWhitespace(c); });
}

std::string firstWordsJoined(const std::vector<std::string>& words, std::int64_t maxWords)
{
    // Where assertions are compiled out, the clamp below turns a negative limit into zero words;
    // cast directly, it would become a huge count and let every word through.
    assert(maxWords >= 0);
    const std::size_t count = std::min(words.size(), static_cast<std::size_t>(std::max<std::int64_t>(maxWords, 0)));
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += ' ';
        out += words[i];
    }
    return out;
}

// Menu-bar words and clock weekdays that recognition reads at the top of screen captures.
bool startsWithBoilerplate(std::string_view normalized)
{
    // The final space in "mon " and the full stop in "mar." are part of the match, so lines
    // opening with "montant" or "marseille" pass.
    static const std::array<std::string_view, 20> prefixes { "fichier édition", "file edit", "finder fichier",
        "safari fichier", "safari file", "édition présentation", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam.",
        "dim.", "mon ", "tue ", "wed ", "thu ", "fri ", "sat ", "sun " };
    return std::any_of(prefixes.begin(), prefixes.end(),
        [&](std::string_view p) { return text::startsWithCharacters(normalized, p); });
}

} // namespace

bool FallbackNameGenerator::isUsableLine(std::string_view line)
{
    const std::string trimmed = text::trimmed(line);
    const std::int64_t letters = letterCount(trimmed);
    if (letters < 4)
        return false;
    const auto characters = text::characters(trimmed);
    // Mostly numeric lines fail here: "Total 1234567 89" has 5 letters among 14 visible
    // characters, about 0.36. Testing for zero first keeps the division defined.
    const auto visible = std::count_if(characters.begin(), characters.end(),
        [](const std::string& c) { return !text::isWhitespace(c); });
    if (visible == 0 || static_cast<double>(letters) / static_cast<double>(visible) < 0.4)
        return false;
    static const text::Regex address(R"((https?://|www\.|@[a-z0-9-]+\.|\.(com|fr|org|net)\b))",
        { .caseInsensitive = true });
    if (address.contains(trimmed))
        return false;
    return !startsWithBoilerplate(GenericNameDetector::normalize(trimmed));
}

std::optional<std::string> FallbackNameGenerator::makeTitle(const ContentSummary& summary) const
{
    // A declared title is taken even when it has no words: the lines are not consulted.
    if (summary.documentTitle)
        return firstWordsJoined(whitespaceSeparatedWords(*summary.documentTitle), maxWords);

    constexpr std::size_t linesScanned = 25;
    std::vector<std::string> words;
    const std::size_t scanned = std::min(summary.lines.size(), linesScanned);
    for (std::size_t i = 0; i < scanned; ++i) {
        if (!isUsableLine(summary.lines[i]))
            continue;
        for (auto& word : whitespaceSeparatedWords(summary.lines[i]))
            words.push_back(std::move(word));
        // Whole lines are added until there are at least three words, so a two-word heading is
        // completed by the next usable line; the cut to maxWords comes last.
        if (words.size() > 2)
            break;
    }
    if (words.empty())
        return std::nullopt;
    return firstWordsJoined(words, maxWords);
}

std::string FallbackNameGenerator::generateTitle(const ContentSummary& summary, std::stop_token)
{
    auto title = makeTitle(summary);
    if (!title)
        throw NameGenerationError::nothingToPropose();
    return std::move(*title);
}

} // namespace lumaro

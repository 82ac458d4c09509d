// NamingPolicy::cleanTitle: a raw model or fallback title brought to a few clean words.

#include "naming/NamingPolicy.h"

#include "naming/LetterCount.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>

namespace lumaro {

namespace {

// Whether the character is exactly one of the scalars (a quote followed by a combining mark is
// another character).
bool isOneOf(const std::string& character, std::u32string_view set)
{
    const std::u32string scalars = text::scalars(character);
    return scalars.size() == 1 && set.find(scalars.front()) != std::u32string_view::npos;
}

constexpr std::u32string_view quoteCharacters = U"\"'\u00AB\u00BB\u201C\u201D\u2018\u2019\u0060\u201E";
constexpr std::u32string_view trailingCharacters = U".,;!\u2026-_\u2013\u2014\u00B7\u2022";

std::string joined(const std::vector<std::string>& characters, std::size_t first, std::size_t last)
{
    std::string out;
    for (std::size_t i = first; i < last; ++i)
        out += characters[i];
    return out;
}

// The line is returned untrimmed. Text with only blank lines gives an empty string, which
// cleanTitle refuses at its end.
std::string firstNonBlankLine(std::string_view text)
{
    for (const auto& line : text::splitLines(text))
        if (!text::trimmed(line).empty())
            return line;
    return {};
}

// Tabs and newlines are tested before the general control test, which would drop them and join the
// words on each side.
std::string withoutControls(std::string_view text)
{
    std::u32string out;
    for (char32_t c : text::scalars(text)) {
        // A tab separates words like a space; other controls are dropped.
        if (c == U'\t' || text::isNewlineScalar(c))
            out.push_back(U' ');
        else if (!text::isControlScalar(c))
            out.push_back(c);
    }
    return text::fromScalars(out);
}

// The name label goes first because it can stand in front of the other: "Titre : Capture d'écran
// de facture" loses "Titre : ", then "Capture d'écran de ", and leaves "facture". Each label is
// removed at most once.
std::string withoutLabels(std::string text)
{
    static const text::Regex nameLabel(R"(^(titre|title|nom|name)\s*:\s*)", { .caseInsensitive = true });
    static const text::Regex captureLabel(R"(^(capture d['’]écran|screenshot)\s+(de|d['’]|of)\s+)",
        { .caseInsensitive = true });
    for (const text::Regex* label : { &nameLabel, &captureLabel })
        if (auto match = label->firstMatch(text); match && match->begin == 0)
            text.erase(0, match->end);
    return text;
}

// Compares the last characters, dot included, in lower case: "Scan.PDF" ends in ".pdf" and becomes
// "Scan". One pass over the list can remove more than one extension, as "a.pdf.png" loses "png"
// and then "pdf".
std::string withoutExtensions(std::string text)
{
    static const std::array<std::string_view, 11> extensions { "png", "jpg", "jpeg", "heic", "pdf", "gif", "tiff",
        "webp", "txt", "docx", "doc" };
    for (std::string_view extension : extensions) {
        const std::size_t count = extension.size() + 1;
        if (text::lowercased(text::suffixCharacters(text, count)) == "." + std::string(extension))
            text = text::dropLastCharacters(text, count);
    }
    return text;
}

std::string withoutDatesAtEnds(const std::string& text)
{
    static const text::Regex leading(
        R"(^\s*(?:(?:\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4})|(?:\d{4}[/.\-]\d{1,2}[/.\-]\d{1,2}))(?:[\sT]+\d{1,2}[:h.]\d{2}(?:[:.]\d{2})?)?\s*)");
    static const text::Regex trailing(
        R"(\s*(?:(?:\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4})|(?:\d{4}[/.\-]\d{1,2}[/.\-]\d{1,2}))(?:[\sT]+\d{1,2}[:h.]\d{2}(?:[:.]\d{2})?)?\s*$)");
    // "2024-03-12 14h30 Facture" becomes "Facture". A title that is only a date becomes empty, and
    // a date between words stays.
    return trailing.replaceAll(leading.replaceAll(text, ""), "");
}

std::string withoutForbiddenCharacters(std::string_view text)
{
    std::u32string scalars = text::scalars(text);
    // Replaced by a space, not erased, so that the words on each side stay apart; cleanTitle then
    // collapses the runs of spaces.
    std::replace_if(scalars.begin(), scalars.end(), isForbiddenNameCharacter, U' ');
    return text::fromScalars(scalars);
}

// Each end is stripped on its own, so an unpaired quote goes too. The bounds stop at each other,
// so a title of quotes alone gives an empty string.
std::string withoutSurroundingQuotes(std::string_view text)
{
    const auto characters = text::characters(text);
    std::size_t first = 0, last = characters.size();
    while (first < last && isOneOf(characters[first], quoteCharacters))
        ++first;
    while (last > first && isOneOf(characters[last - 1], quoteCharacters))
        --last;
    return text::trimmed(joined(characters, first, last));
}

// "d électricité" -> "d’électricité". A capital letter standing alone counts only at the
// start of the title: in "Vitamine C et D" it is a letter, not an elision.
std::string withRepairedElisions(const std::string& text)
{
    static const text::Regex elision(R"(\b([dDlLjJnNsScCmMtT]|qu|Qu) (?=[aeiouyhéèêàâîôûAEIOUYHÉÈÊÀÂÎÔÛ]))");
    std::string out;
    std::size_t copied = 0;
    for (const auto& match : elision.allMatches(text)) {
        const std::string letters = match.group(1);
        const bool lowerCase = letters.front() >= 'a' && letters.front() <= 'z';
        // Skipping leaves copied where it was, so a later append carries the letter and its space
        // over unchanged.
        if (!lowerCase && match.begin != 0)
            continue;
        out.append(text, copied, match.begin - copied);
        out += letters + "\u2019";
        // The match ends after the space and before the vowel, which is only looked ahead at: in
        // "d été" the copy resumes at "é".
        copied = match.end;
    }
    out.append(text, copied);
    // A straight apostrophe is one ASCII byte that never occurs inside a multi-byte UTF-8
    // character, so going byte by byte is enough.
    std::string result;
    for (char c : out) {
        if (c == '\'')
            result += "\u2019";
        else
            result += c;
    }
    return result;
}

std::string withoutPunctuationAtEnds(std::string_view text)
{
    const auto characters = text::characters(text::trimmed(text));
    std::size_t first = 0, last = characters.size();
    while (last > 0 && (characters[last - 1] == " " || isOneOf(characters[last - 1], trailingCharacters)))
        --last;
    // Judged by the first scalar: a dot carrying a combining mark still starts a hidden name.
    const auto isLeading = [](const std::string& c) { return c.front() == '.' || c.front() == ' ' || c.front() == '-' || c.front() == '_'; };
    while (first < last && isLeading(characters[first]))
        ++first;
    return joined(characters, first, last);
}

} // namespace

// The order of steps matters: labels and dates are matched by their colons, slashes and dots, so
// they must go before forbidden characters turn into spaces and before the ends lose their
// punctuation.
std::optional<std::string> NamingPolicy::cleanTitle(std::string_view raw) const
{
    std::string title = firstNonBlankLine(text::nfc(raw));
    title = withoutControls(title);
    title = withoutLabels(std::move(title));
    title = withoutExtensions(std::move(title));
    title = withoutDatesAtEnds(title);
    title = withoutForbiddenCharacters(title);
    title = collapsedWhitespace(title);
    title = withoutSurroundingQuotes(title);
    title = withRepairedElisions(title);
    title = withoutPunctuationAtEnds(title);
    // A zero or negative limit becomes 0; cast directly, a negative one would turn into a huge
    // size.
    title = shortenedAtWord(std::move(title), maxTitleLength > 0 ? static_cast<std::size_t>(maxTitleLength) : 0);
    // The cut can leave a dash or a comma as the new last character.
    title = withoutPunctuationAtEnds(title);
    // A title that the earlier steps emptied, or that keeps a single letter, ends here as no
    // title.
    if (letterCount(title) < 2)
        return std::nullopt;
    return text::capitalizedFirst(title);
}

} // namespace lumaro

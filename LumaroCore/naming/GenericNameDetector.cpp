/*
 * Decides whether a name says nothing about its content. The text is normalised first, and the
 * tables hold lower-case spellings with plain apostrophes so that they compare with it directly.
 * isGeneric then returns true at the first test that matches: a screen-capture prefix, a generic
 * prefix with little after it, an identifier or number pattern, the share of letters or digits,
 * and last a month with numbers. A name that matches none of them counts as meaningful. The tables
 * and expressions are built on first use and then shared unchanged.
 */
#include "naming/GenericNameDetector.h"

#include "naming/LetterCount.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>
#include <set>

namespace lumaro::GenericNameDetector {

namespace {

using WordSet = std::set<std::string, std::less<>>;

// Words that add no meaning after a generic prefix. The lookup is exact and normalize keeps
// accents, so both "présentation" and "presentation" are listed.
const WordSet& fillerWords()
{
    static const WordSet words { "document", "documents", "doc", "docs", "copy", "copie", "copies", "final",
        "untitled", "sans", "titre", "spreadsheet", "presentation", "présentation", "sheet", "feuille", "de",
        "calcul", "rec", "replay", "vocal" };
    return words;
}

const WordSet& monthWords()
{
    static const WordSet words { "janvier", "février", "fevrier", "mars", "avril", "mai", "juin", "juillet",
        "août", "aout", "septembre", "octobre", "novembre", "décembre", "decembre", "january", "february",
        "march", "april", "may", "june", "july", "august", "september", "october", "november", "december" };
    return words;
}

bool consistsOfNumbers(std::string_view word)
{
    const auto characters = text::characters(word);
    return std::all_of(characters.begin(), characters.end(), [](const std::string& c) { return text::isNumber(c); });
}

std::string withoutWhitespace(std::string_view text)
{
    std::string out;
    for (const auto& c : text::characters(text))
        if (!text::isWhitespace(c))
            out += c;
    return out;
}

// whole must not be zero; isGeneric checks the length before each call.
double ratio(std::size_t part, std::size_t whole) { return static_cast<double>(part) / static_cast<double>(whole); }

bool startsWithScreenshotPrefix(std::string_view normalized)
{
    const auto& prefixes = screenshotPrefixes();
    return std::any_of(prefixes.begin(), prefixes.end(),
        [&](const std::string& p) { return text::startsWithCharacters(normalized, p); });
}

} // namespace

const std::vector<std::string>& screenshotPrefixes()
{
    // Linux screen recorders (GNOME, KDE) name their files "Screencast ...".
    static const std::vector<std::string> prefixes { "capture d'écran", "capture d'ecran", "screenshot",
        "screen shot", "bildschirmfoto", "captura de pantalla", "schermata", "enregistrement de l'écran",
        "screen recording", "screencast", "cleanshot", "snapshot" };
    return prefixes;
}

const std::vector<std::string>& genericPrefixes()
{
    static const std::vector<std::string> prefixes { "img", "image", "dsc", "dscn", "dscf", "pxl", "mvimg", "photo",
        "pic", "picture", "scan", "scanned", "numérisation", "numerisation", "clipboard", "presse-papiers",
        "download", "téléchargement", "telechargement", "untitled", "sans titre", "document", "doc", "docs", "file",
        "fichier", "new", "nouveau", "copie", "copy", "whatsapp image", "telegram", "signal", "export", "output",
        "print", "receipt", "pasted image", "pasted graphic", "document sans titre", "untitled document",
        "présentation", "presentation", "classeur", "book", "feuille de calcul", "spreadsheet", "diaporama",
        "slides", "nouvel enregistrement", "new recording", "enregistrement", "recording", "mémo vocal",
        "memo vocal", "voice memo", "audio", "vid", "video", "vidéo", "mov", "rpreplay", "trim", "pièce jointe",
        "piece jointe", "attachment", "mail attachment", "message" };
    return prefixes;
}

std::string normalize(std::string_view input)
{
    std::string text = text::lowercased(text::nfc(input));
    // Without this mapping a name typed with a curly apostrophe would miss the "capture d'écran"
    // entry of the prefix table.
    static const std::array<char32_t, 5> apostropheVariants { U'\u2019', U'\u2018', U'\u02BC', U'\uFF07', U'\u0060' };
    std::u32string scalars = text::scalars(text);
    for (char32_t& c : scalars) {
        if (std::find(apostropheVariants.begin(), apostropheVariants.end(), c) != apostropheVariants.end())
            c = U'\'';
        else if (c == U'\u00A0' || c == U'\u202F')
            c = U' ';
    }
    return text::trimmed(text::fromScalars(scalars));
}

bool hasScreenshotPrefix(std::string_view text) { return startsWithScreenshotPrefix(normalize(text)); }

std::vector<std::string> words(std::string_view text)
{
    return text::characterRuns(text, [](std::string_view c) { return text::isLetter(c) || text::isNumber(c); });
}

bool isGeneric(std::string_view name)
{
    const std::string n = normalize(name);
    if (n.empty())
        return true;
    if (startsWithScreenshotPrefix(n))
        return true;

    // A prefix that does not settle the matter leaves the later ones their turn: for "docs 3",
    // "doc" is passed over because a letter follows it, then "docs" leaves " 3" and the name is
    // generic.
    for (const auto& prefix : genericPrefixes()) {
        if (!text::startsWithCharacters(n, prefix))
            continue;
        const std::string_view rest = std::string_view(n).substr(prefix.size());
        // "images" or "documentation" are words of their own, not the prefix.
        if (!rest.empty() && text::isLetter(text::prefixCharacters(rest, 1)))
            continue;
        // "img_1234" leaves "_1234", without letters, and is generic; "scan bail" leaves four
        // letters and goes on to the filler test, which it does not meet.
        if (letterCount(rest) < 4)
            return true;
        const auto restWords = words(rest);
        // "document final 2" leaves a filler word and a number, so it is generic despite its five
        // remaining letters.
        const bool onlyFiller = std::all_of(restWords.begin(), restWords.end(), [](const std::string& w) {
            return consistsOfNumbers(w) || fillerWords().contains(w);
        });
        if (onlyFiller)
            return true;
    }

    // The UUID is anchored at the start alone, so text may follow it; the next two patterns must
    // span the whole name. Lower-case classes are enough because n is already lower case.
    static const text::Regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    static const text::Regex longHex("^[0-9a-f]{16,}$");
    static const text::Regex digitsAndPunctuation(R"(^[\d\s_\-\.\(\)]+$)");
    static const text::Regex digitRun("[0-9]{5,}");
    if (uuid.contains(n) || longHex.contains(n) || digitsAndPunctuation.contains(n))
        return true;

    const std::string compact = withoutWhitespace(n);
    const auto compactCharacters = text::characters(compact);
    const std::size_t length = compactCharacters.size();
    // White space is left out of both counts: "ab 12-34-56" has 2 letters in 10 characters, a
    // share of 0.2, and is generic. Names of five characters or fewer skip this test.
    if (length > 5 && ratio(static_cast<std::size_t>(letterCount(compact)), length) < 0.25)
        return true;

    // A long digit run is accepted when enough other text surrounds it: "facture 12345" has 5
    // digits in 12 characters, about 0.42, and is generic; "factures 12345" has 5 in 13, about
    // 0.38, and is not.
    if (digitRun.contains(n) && length > 0) {
        const auto numbers = static_cast<std::size_t>(std::count_if(compactCharacters.begin(),
            compactCharacters.end(), [](const std::string& c) { return text::isNumber(c); }));
        if (ratio(numbers, length) >= 0.4)
            return true;
    }

    const auto nameWords = words(n);
    // The empty check must come first, since front() and begin() + 1 need a word. "mars 2024" and
    // a lone "mars" are generic; "mars 2024 loyer" is not.
    if (!nameWords.empty() && monthWords().contains(nameWords.front())
        && std::all_of(nameWords.begin() + 1, nameWords.end(), consistsOfNumbers))
        return true;
    return false;
}

} // namespace lumaro::GenericNameDetector

/*
 * Works on UTF-8 text at three levels: bytes, scalars, and characters in the sense of grapheme
 * clusters. The functions that count or cut characters rest on characterBoundaries, whose offsets
 * into the original bytes let them slice without re-encoding. Those that decode to scalars and
 * encode again, such as trimming of malformed text and line splitting, turn malformed input into
 * U+FFFD on the way. Case and normalisation go through ICU strings and use no user locale, so
 * their results do not change with the system's language.
 */
#include "text/Unicode.h"

#include "text/IcuString.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace lumaro::text {

using icu_support::toIcu;
using icu_support::toUtf8;

namespace {

const icu::Normalizer2& nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    static const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    return *instance;
}

const icu::Normalizer2& nfdNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    static const icu::Normalizer2* instance = icu::Normalizer2::getNFDInstance(status);
    return *instance;
}

// Byte offsets of the grapheme cluster boundaries of a UTF-8 text, including 0 and size.
std::vector<std::size_t> characterBoundaries(std::string_view text)
{
    // The leading 0 is there even for an empty text, so the list is never empty and the number of
    // characters is its size minus one. The callers index into it relying on that.
    std::vector<std::size_t> bounds { 0 };
    if (text.empty())
        return bounds;
    UErrorCode status = U_ZERO_ERROR;
    // A break iterator is not thread-safe; each thread keeps its own.
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    // The iterator is kept between calls on a thread, so it must be given the new text before it
    // is moved.
    iterator->setText(utext, status);
    // Over a UTF-8 UText, ICU's positions are byte offsets.
    for (int32_t pos = iterator->next(); pos != icu::BreakIterator::DONE; pos = iterator->next())
        bounds.push_back(static_cast<std::size_t>(pos));
    utext_close(utext);
    // Callers slice up to the last bound, so it has to be the end of the text even if the
    // iteration stopped early.
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
    return bounds;
}

char32_t firstScalar(std::string_view character)
{
    if (character.empty())
        return 0;
    int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), offset, static_cast<int32_t>(character.size()), c);
    // U8_NEXT gives a negative value for an ill-formed sequence.
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

std::string normalized(const icu::Normalizer2& normalizer, std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = normalizer.normalize(toIcu(text), status);
    // If ICU fails, the text comes back as it was.
    return U_SUCCESS(status) ? toUtf8(result) : std::string(text);
}

} // namespace

// Overlong forms, encoded surrogates and sequences cut short at the end are all ill-formed to
// U8_NEXT. An empty text is valid.
bool isValidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t offset = 0; offset < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

// Decoding and encoding again replaces what is ill-formed: the bytes 61 FF 62 come out as "a",
// U+FFFD, "b".
std::string repairedUtf8(std::string_view bytes) { return fromScalars(scalars(bytes)); }

std::u32string scalars(std::string_view text)
{
    std::u32string out;
    // Each scalar takes at least one byte, so this is enough room.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t offset = 0; offset < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string fromScalar(char32_t scalar)
{
    // U8_APPEND_UNSAFE checks nothing, so surrogates and values beyond Unicode must be replaced
    // first. That also keeps the result within the four bytes of the buffer.
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
        scalar = 0xFFFD;
    char buffer[4];
    int32_t offset = 0;
    U8_APPEND_UNSAFE(buffer, offset, static_cast<UChar32>(scalar));
    return std::string(buffer, static_cast<std::size_t>(offset));
}

std::string fromScalars(std::u32string_view input)
{
    std::string out;
    out.reserve(input.size());
    for (char32_t c : input)
        out += fromScalar(c);
    return out;
}

std::string nfc(std::string_view text) { return normalized(nfcNormalizer(), text); }
std::string nfd(std::string_view text) { return normalized(nfdNormalizer(), text); }

std::vector<std::string> characters(std::string_view text)
{
    const auto bounds = characterBoundaries(text);
    std::vector<std::string> out;
    out.reserve(bounds.size());
    // Each pair of neighbouring bounds encloses one character: "e" followed by U+0301 is a single
    // piece of three bytes.
    for (std::size_t i = 1; i < bounds.size(); ++i)
        out.emplace_back(text.substr(bounds[i - 1], bounds[i] - bounds[i - 1]));
    return out;
}

// Collects unbroken stretches of the characters keep accepts; the others only separate. Keeping
// letters, "ab, c" gives "ab" and "c".
std::vector<std::string> characterRuns(std::string_view text, bool (*keep)(std::string_view character))
{
    std::vector<std::string> out;
    std::string current;
    for (const auto& c : characters(text)) {
        if (keep(c)) {
            current += c;
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before it is used
            // again.
            current.clear();
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

std::size_t characterCount(std::string_view text) { return characterBoundaries(text).size() - 1; }

std::string prefixCharacters(std::string_view text, std::size_t count)
{
    const auto bounds = characterBoundaries(text);
    // Clamping to the last bound returns the whole text when count exceeds its length.
    return std::string(text.substr(0, bounds[std::min(count, bounds.size() - 1)]));
}

std::string suffixCharacters(std::string_view text, std::size_t count)
{
    const auto bounds = characterBoundaries(text);
    const std::size_t total = bounds.size() - 1;
    // For "héllo" the bounds are 0, 1, 3, 4, 5, 6; the last two characters start at bounds[5 - 2],
    // byte 4. The clamp keeps the subtraction from wrapping below zero.
    return std::string(text.substr(bounds[total - std::min(count, total)]));
}

std::string dropFirstCharacters(std::string_view text, std::size_t count)
{
    const auto bounds = characterBoundaries(text);
    return std::string(text.substr(bounds[std::min(count, bounds.size() - 1)]));
}

std::string dropLastCharacters(std::string_view text, std::size_t count)
{
    const auto bounds = characterBoundaries(text);
    const std::size_t total = bounds.size() - 1;
    // Dropping more characters than there are leaves an empty string.
    return std::string(text.substr(0, bounds[total - std::min(count, total)]));
}

// Equal bytes are not enough: "e" followed by U+0301 begins with the byte of "e", but no character
// ends there, so "e" is not a prefix of it.
bool startsWithCharacters(std::string_view text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    if (prefix.empty() || prefix.size() == text.size())
        return true;
    const auto bounds = characterBoundaries(text);
    // The bounds are in ascending order, as a binary search needs.
    return std::binary_search(bounds.begin(), bounds.end(), prefix.size());
}

// Cuts at the last character boundary within the limit, which gives an empty string when the first
// character alone is too long.
std::string prefixFittingBytes(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t cut = 0;
    for (std::size_t bound : characterBoundaries(text)) {
        if (bound > maxBytes)
            break;
        cut = bound;
    }
    return std::string(text.substr(0, cut));
}

// Cuts between scalars, so it may separate a letter from its combining mark: "e" followed by
// U+0301, limited to one byte, gives "e" here and nothing from prefixFittingBytes.
std::string prefixFittingBytesByScalar(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    // The text is longer than maxBytes here, so text[cut] exists. With the bytes 61 C3 A9 and a
    // limit of 2, the cut falls on the continuation byte A9 and moves back to 1.
    std::size_t cut = maxBytes;
    // Step back over continuation bytes so that no scalar is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

// Combining marks count as letters here, by general category; isAlphabeticScalar asks for the
// Alphabetic property instead.
bool isLetterScalar(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0; }
bool isAlphabeticScalar(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
// Wider than decimal digits: a fraction such as U+00BD has a numeric type too.
bool isNumericScalar(char32_t c)
{
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool isDecimalDigitScalar(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }
// Tab is a control character by category, so it has to be named beside the space separators.
bool isWhitespaceScalar(char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }
bool isNewlineScalar(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
// Format characters such as the zero width joiner U+200D are included.
bool isControlScalar(char32_t c)
{
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}
bool isPunctuationScalar(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0; }
// "+" and "$" are symbols to Unicode, not punctuation.
bool isSymbolScalar(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_S_MASK) != 0; }
bool isUppercaseScalar(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
bool isLowercaseScalar(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

// The first scalar decides for the whole character, so a letter with combining marks is still a
// letter.
bool isLetter(std::string_view character) { return !character.empty() && isAlphabeticScalar(firstScalar(character)); }
bool isNumber(std::string_view character) { return !character.empty() && isNumericScalar(firstScalar(character)); }
bool isWhitespace(std::string_view character)
{
    if (character.empty())
        return false;
    const char32_t c = firstScalar(character);
    return isWhitespaceScalar(c) || isNewlineScalar(c);
}

// The root locale keeps "I" and "i" a pair even where the system language is Turkish.
std::string lowercased(std::string_view text) { return toUtf8(toIcu(text).toLower(icu::Locale::getRoot())); }
std::string uppercased(std::string_view text) { return toUtf8(toIcu(text).toUpper(icu::Locale::getRoot())); }

std::string capitalizedFirst(std::string_view text)
{
    const auto bounds = characterBoundaries(text);
    if (bounds.size() < 2)
        return std::string(text);
    // Uppercasing may lengthen the text: "ß" becomes "SS".
    return uppercased(text.substr(0, bounds[1])) + std::string(text.substr(bounds[1]));
}

// Drops case and accents for loose comparison: "Élan" is decomposed to "E", U+0301, "lan", loses
// the mark and ends as "elan".
std::string folded(std::string_view text)
{
    // Plain ASCII only needs its capitals lowered: it has no marks and folds to itself.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string value(text);
        for (char& c : value) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return value;
    }
    // Diacritics are the non-spacing marks of the canonical decomposition; what is left is
    // composed again, then case is folded without a locale. The normalisers are shared,
    // thread-safe and cheap to reach, where a transliterator costs tens of milliseconds to
    // build on each thread.
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = nfdNormalizer().normalize(toIcu(text), status);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            kept.append(c);
        // Scalars outside the BMP take two UTF-16 units, so the step depends on the scalar.
        i += U16_LENGTH(c);
    }
    icu::UnicodeString value = nfcNormalizer().normalize(kept, status);
    value.foldCase();
    return nfc(toUtf8(value));
}

// Unlike folded, this keeps accents apart: "É" equals "é" in composed or decomposed form, but not
// "e".
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    icu::UnicodeString left = toIcu(nfd(a));
    icu::UnicodeString right = toIcu(nfd(b));
    return nfc(toUtf8(left.foldCase())) == nfc(toUtf8(right.foldCase()));
}

// Both sides are composed first, so that "e" is not found in a decomposed "é". An empty needle is
// found in any text.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle)
{
    icu::UnicodeString h = toIcu(nfc(haystack));
    icu::UnicodeString n = toIcu(nfc(needle));
    return toUtf8(h.foldCase()).find(toUtf8(n.foldCase())) != std::string::npos;
}

namespace {

std::string trimmedWhere(std::string_view text, bool (*isSpace)(char32_t))
{
    const std::u32string all = scalars(text);
    std::size_t first = 0, last = all.size();
    while (first < last && isSpace(all[first]))
        ++first;
    while (last > first && isSpace(all[last - 1]))
        --last;
    // Text with nothing to trim is returned directly if it is valid; malformed text is rebuilt,
    // which puts U+FFFD in place of its bad sequences.
    if (first == 0 && last == all.size() && isValidUtf8(text))
        return std::string(text);
    return fromScalars(std::u32string_view(all).substr(first, last - first));
}

bool isSpaceOrNewline(char32_t c) { return isWhitespaceScalar(c) || isNewlineScalar(c); }

} // namespace

std::string trimmed(std::string_view text) { return trimmedWhere(text, isWhitespaceScalar); }
std::string trimmedWithNewlines(std::string_view text) { return trimmedWhere(text, isSpaceOrNewline); }

// Gives one line more than there are breaks: "a\r\nb\n" yields "a", "b" and an empty line, and an
// empty text yields one empty line.
std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::u32string current;
    const std::u32string all = scalars(text);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char32_t c = all[i];
        if (!isNewlineScalar(c)) {
            current.push_back(c);
            continue;
        }
        // CR LF is one break.
        if (c == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n')
            ++i;
        lines.push_back(fromScalars(current));
        current.clear();
    }
    lines.push_back(fromScalars(current));
    return lines;
}

std::vector<std::string> nonEmptyTrimmedLines(std::string_view text)
{
    std::vector<std::string> out;
    for (const auto& line : splitLines(text)) {
        // Lines of nothing but whitespace become empty here and are dropped.
        std::string t = trimmedWithNewlines(line);
        if (!t.empty())
            out.push_back(std::move(t));
    }
    return out;
}

} // namespace lumaro::text

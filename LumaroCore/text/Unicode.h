// Unicode operations on UTF-8 text, over ICU. Every other file measures, cuts, folds and
// classifies text through these functions, so that "a character" means the same thing
// everywhere: an extended grapheme cluster. Input that is not valid UTF-8 is decoded with
// U+FFFD in place of each bad sequence; nothing here throws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::text {

[[nodiscard]] bool isValidUtf8(std::string_view text);
// Replaces every ill-formed sequence with U+FFFD.
[[nodiscard]] std::string repairedUtf8(std::string_view bytes);

[[nodiscard]] std::u32string scalars(std::string_view text);
[[nodiscard]] std::string fromScalars(std::u32string_view scalars);
[[nodiscard]] std::string fromScalar(char32_t scalar);

// Canonical composition (NFC) and decomposition (NFD).
[[nodiscard]] std::string nfc(std::string_view text);
[[nodiscard]] std::string nfd(std::string_view text);

// Grapheme clusters ("characters").
[[nodiscard]] std::vector<std::string> characters(std::string_view text);
[[nodiscard]] std::size_t characterCount(std::string_view text);
[[nodiscard]] std::string prefixCharacters(std::string_view text, std::size_t count);
[[nodiscard]] std::string suffixCharacters(std::string_view text, std::size_t count);
[[nodiscard]] std::string dropFirstCharacters(std::string_view text, std::size_t count);
[[nodiscard]] std::string dropLastCharacters(std::string_view text, std::size_t count);
// Whether the first characters of text are exactly those of prefix (so "e" is no prefix
// of "e" + a combining accent).
[[nodiscard]] bool startsWithCharacters(std::string_view text, std::string_view prefix);
// The maximal runs of characters for which keep() holds, in order; the others separate runs.
[[nodiscard]] std::vector<std::string> characterRuns(std::string_view text, bool (*keep)(std::string_view character));
// The longest beginning made of whole characters that fits in maxBytes of UTF-8.
[[nodiscard]] std::string prefixFittingBytes(std::string_view text, std::size_t maxBytes);
// The longest beginning made of whole scalars that fits in maxBytes (never splits a scalar).
[[nodiscard]] std::string prefixFittingBytesByScalar(std::string_view text, std::size_t maxBytes);

// Scalar sets.
[[nodiscard]] bool isLetterScalar(char32_t scalar);     // general category L or M
[[nodiscard]] bool isAlphabeticScalar(char32_t scalar); // Alphabetic property
[[nodiscard]] bool isNumericScalar(char32_t scalar);    // Numeric_Type other than None
[[nodiscard]] bool isDecimalDigitScalar(char32_t scalar); // general category Nd
[[nodiscard]] bool isWhitespaceScalar(char32_t scalar); // Zs or tab
[[nodiscard]] bool isNewlineScalar(char32_t scalar);    // U+000A-U+000D, U+0085, U+2028, U+2029
[[nodiscard]] bool isControlScalar(char32_t scalar);    // Cc or Cf
[[nodiscard]] bool isPunctuationScalar(char32_t scalar); // general category P
[[nodiscard]] bool isSymbolScalar(char32_t scalar);     // general category S
[[nodiscard]] bool isUppercaseScalar(char32_t scalar);
[[nodiscard]] bool isLowercaseScalar(char32_t scalar);

// A character's class, read from its first scalar: a base letter with its accents is a letter.
[[nodiscard]] bool isLetter(std::string_view character);
[[nodiscard]] bool isNumber(std::string_view character);
[[nodiscard]] bool isWhitespace(std::string_view character);

// Locale-free case mapping (root locale), full mappings ("ß" upper-cases to "SS").
[[nodiscard]] std::string lowercased(std::string_view text);
[[nodiscard]] std::string uppercased(std::string_view text);
// The first character upper-cased, the rest unchanged.
[[nodiscard]] std::string capitalizedFirst(std::string_view text);
// Case and diacritic folding with no locale: "Été" -> "ete".
[[nodiscard]] std::string folded(std::string_view text);
// Case-insensitive equality under canonical equivalence.
[[nodiscard]] bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Case-insensitive containment under canonical equivalence.
[[nodiscard]] bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

// Trimming: white space is the Zs set and the tab; the second form adds line breaks.
[[nodiscard]] std::string trimmed(std::string_view text);
[[nodiscard]] std::string trimmedWithNewlines(std::string_view text);
// Splits at line breaks (the newline set); lines are returned untrimmed.
[[nodiscard]] std::vector<std::string> splitLines(std::string_view text);
// Lines split, trimmed (white space and line breaks) and the empty ones dropped.
[[nodiscard]] std::vector<std::string> nonEmptyTrimmedLines(std::string_view text);

} // namespace lumaro::text

/*
 * Checks the UTF-8 text helpers on whole characters as a reader sees them, on case and accent
 * folding, on the classes of scalars, and on trimming, line splitting and repair. Folding is also
 * compared with a slower reference built from ICU's transliterator, over samples from many
 * scripts.
 */
#include "text/Unicode.h"

#include <gtest/gtest.h>

#include <memory>

#include <unicode/translit.h>
#include <unicode/unistr.h>

using namespace lumaro::text;

namespace {
// An "e" followed by the combining acute accent: two scalars, three bytes, one character.
const std::string eAcuteDecomposed = "e\xCC\x81";
// Two regional indicators of four bytes each, which together form one character.
const std::string frenchFlag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
} // namespace

TEST(Unicode, CountsAndCutsWholeGraphemeClusters)
{
    EXPECT_EQ(characterCount("été"), 3u);
    EXPECT_EQ(characterCount(eAcuteDecomposed + "t" + eAcuteDecomposed), 3u);
    EXPECT_EQ(characterCount(frenchFlag + frenchFlag), 2u);
    EXPECT_EQ(prefixCharacters("ab" + frenchFlag + "c", 3), "ab" + frenchFlag);
    EXPECT_EQ(dropLastCharacters("ab" + frenchFlag, 1), "ab");
    EXPECT_EQ(suffixCharacters("abc" + eAcuteDecomposed, 2), "c" + eAcuteDecomposed);
    // The letter takes one of the five bytes, leaving four. The flag needs eight, so cutting by
    // character drops it whole, while cutting by scalar keeps its first half.
    EXPECT_EQ(prefixFittingBytes("a" + frenchFlag, 5), "a");
    EXPECT_EQ(prefixFittingBytesByScalar("a" + frenchFlag, 5), "a" + frenchFlag.substr(0, 4));
}

TEST(Unicode, ComparesPrefixesByWholeCharacters)
{
    EXPECT_TRUE(startsWithCharacters("screencast 1", "screencast"));
    EXPECT_TRUE(startsWithCharacters("img", "img"));
    EXPECT_TRUE(startsWithCharacters("img", ""));
    EXPECT_FALSE(startsWithCharacters("im", "img"));
    // A plain byte comparison would say yes here: the "e" is only part of the accented character.
    EXPECT_FALSE(startsWithCharacters(eAcuteDecomposed + "t", "e"));
    EXPECT_FALSE(startsWithCharacters(frenchFlag, frenchFlag.substr(0, 4)));
    EXPECT_TRUE(startsWithCharacters(frenchFlag + "x", frenchFlag));
}

TEST(Unicode, NormalisesAndFoldsWithoutLocale)
{
    EXPECT_EQ(nfc(eAcuteDecomposed), "é");
    EXPECT_EQ(nfd("é"), eAcuteDecomposed);
    EXPECT_EQ(folded("Été AOÛT"), "ete aout");
    EXPECT_EQ(lowercased("ÉCOLE"), "école");
    EXPECT_EQ(uppercased("straße"), "STRASSE");
    EXPECT_EQ(capitalizedFirst("éte"), "Éte");
    // One side is precomposed and the other decomposed, so the comparison must see through both
    // case and normal form.
    EXPECT_TRUE(equalsIgnoringCase("ÉTÉ", eAcuteDecomposed + "t" + eAcuteDecomposed));
    EXPECT_TRUE(containsIgnoringCase("Facture EDF", "edf"));
}

namespace {

// Folding as ICU's transliterator does it, the slower form that folded() must match.
std::string foldedByTransliterator(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> stripMarks(
        icu::Transliterator::createInstance("NFD; [:Mn:] Remove; NFC", UTRANS_FORWARD, status));
    // On failure there is no transliterator to call; this text matches no sample's folding, so the
    // comparison fails visibly.
    if (U_FAILURE(status))
        return "(no transliterator)";
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    stripMarks->transliterate(value);
    // Marks go before case is folded: "İ" is first split into "I" and a dot, loses the dot, and
    // then folds to a plain "i".
    value.foldCase();
    std::string out;
    value.toUTF8String(out);
    // Case folding need not keep text composed, so it is normalised once more.
    return nfc(out);
}

} // namespace

TEST(Unicode, FoldsAsTheMarkRemovingTransliteratorDoes)
{
    const std::vector<std::string> samples {
        "", "Facture EDF 2024", "ÉTÉ août Noël œuvre Ça", "e\xCC\x81te\xCC\x81", // precomposed and decomposed
        "Straße ẞ", "İstanbul ıi", "Ωμέγα ΐ ς", "Tiếng Việt có dấu", "Йод ёлка",
        "한국어 텍스트", "が ぱ ガ", "हिन्दी", "עִבְרִית", "العَرَبِيَّة", "ภาษาไทย ที่",
        "ﬁ ﬂ Ǆ ǅ", "\xE2\x84\xAB \xE2\x84\xA6", // ligatures, digraphs, Ångström and ohm signs
        "1\xEF\xB8\x8F\xE2\x83\xA3 " + frenchFlag, // keycap with its variation selector, a flag
        "a\xCC\x81\xCC\xA3\xCC\x88", // stacked marks out of canonical order
        "\xE2\x80\x8D\xE2\x80\x8B tab\there\nnew line", "caf\xC3", "\xFF\xFE" "bad", // formats, controls, bad UTF-8
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample);
        EXPECT_EQ(folded(sample), foldedByTransliterator(sample));
    }
}

TEST(Unicode, ClassifiesScalarsAndCharacters)
{
    // A combining accent counts as a letter, so a decomposed word is letters throughout.
    EXPECT_TRUE(isLetterScalar(U'\u0301'));
    EXPECT_FALSE(isLetterScalar(U'1'));
    EXPECT_TRUE(isWhitespaceScalar(U'\t'));
    EXPECT_TRUE(isWhitespaceScalar(U'\u00A0'));
    // A line feed is a newline and not whitespace here, which is why trimmed() leaves it in place
    // and trimmedWithNewlines() removes it.
    EXPECT_FALSE(isWhitespaceScalar(U'\n'));
    EXPECT_TRUE(isNewlineScalar(U'\u2029'));
    EXPECT_TRUE(isControlScalar(U'\u200B'));
    EXPECT_TRUE(isNumber("½"));
    EXPECT_TRUE(isLetter("é"));
    EXPECT_FALSE(isLetter("-"));
}

TEST(Unicode, TrimsAndSplitsLines)
{
    EXPECT_EQ(trimmed("\t a b \u00A0"), "a b");
    EXPECT_EQ(trimmed("\na\n"), "\na\n");
    EXPECT_EQ(trimmedWithNewlines("\n a \r\n"), "a");
    EXPECT_EQ(splitLines("a\r\nb\nc"), (std::vector<std::string> { "a", "b", "c" }));
    // The line separator U+2028 also ends a line; lines left empty by trimming are dropped.
    EXPECT_EQ(nonEmptyTrimmedLines(" a \n\n  \u2028b"), (std::vector<std::string> { "a", "b" }));
}

TEST(Unicode, RepairsInvalidUtf8)
{
    EXPECT_TRUE(isValidUtf8("été"));
    EXPECT_FALSE(isValidUtf8("\xC3"));
    EXPECT_EQ(repairedUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

/*
 * Pins the rules that tell a file name carrying no information, such as a camera or screenshot
 * default, from one worth keeping. normalize() and words() are the text steps, tested on their own
 * with unusual Unicode input. hasScreenshotPrefix() and isGeneric() then give the verdicts,
 * checked in tables that set matching names beside near misses.
 */
#include "naming/GenericNameDetector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GenericNameDetector = lumaro::GenericNameDetector;

TEST(GenericNameDetector, NormalisesCaseApostrophesAndSpaces)
{
    // The no-break space, curly apostrophe and capital accented letter become their plain or
    // lower-case forms, so one spelling of a prefix covers all these variants.
    EXPECT_EQ(GenericNameDetector::normalize("  Capture\u00A0D\u2019\u00C9cran "), "capture d'écran");
    // Four other characters used as apostrophes, the backtick among them, all become the straight
    // one.
    EXPECT_EQ(GenericNameDetector::normalize("L\u2018a L\u02BCb L\uFF07c L`d"), "l'a l'b l'c l'd");
    EXPECT_EQ(GenericNameDetector::normalize("a\u202Fb\t"), "a b");
    // The input writes each accented letter as E followed by a combining acute accent, yet has to
    // equal the lower-case literal byte for byte.
    EXPECT_EQ(GenericNameDetector::normalize("E\xCC\x81TE\xCC\x81"), "été");
    // Line breaks are not trimmed.
    EXPECT_EQ(GenericNameDetector::normalize("a\n"), "a\n");
}

TEST(GenericNameDetector, SplitsWordsAtEveryNonLetterNonNumber)
{
    struct Case {
        const char* input;
        std::vector<std::string> expected;
    };
    // A combining accent stays with its letter, and words come back with their original bytes, not
    // normalised. The emoji separates words, while the Roman numeral and the superscript two count
    // as numbers and stay together. Input made only of separators gives an empty list.
    const Case cases[] {
        { "l'écran_2024-05 (final)", { "l", "écran", "2024", "05", "final" } },
        { "", {} },
        { " -_ ", {} },
        { "e\xCC\x81t\xC3\xA9\xF0\x9F\x98\x80x", { "e\xCC\x81t\xC3\xA9", "x" } },
        { "Ⅻ²", { "Ⅻ²" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(GenericNameDetector::words(c.input), c.expected);
    }
}

TEST(GenericNameDetector, RecognisesScreenCapturePrefixes)
{
    struct Case {
        const char* name;
        bool expected;
    };
    // Case, a missing accent and leading spaces do not matter, but the prefix has to open the
    // name: "Une capture d'écran" has it too late, and "Screens" is not "Screenshot".
    const Case cases[] {
        { "Capture d\u2019écran 2024-05-01 à 10.12.33", true },
        { "capture d'ecran", true },
        { "Screen Shot 2020-01-01", true },
        { "Enregistrement de l\u2019écran 2024-05-01", true },
        { "Screencast from 2024-05-01 10-12-33", true },
        { "Screencast_20240501_101233", true },
        { "  CleanShot 2024", true },
        { "Une capture d'écran", false },
        { "Screens of my app", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GenericNameDetector::hasScreenshotPrefix(c.name), c.expected);
    }
}

// Several separate rules can each make a name generic, so a row expecting false has to escape all
// of them. When one rule is changed, the near misses show which ordinary names it begins to
// swallow.
TEST(GenericNameDetector, TellsGenericNamesFromSpecificOnes)
{
    struct Case {
        const char* name;
        bool expected;
    };
    // Ratios leave spaces out. "ab-12-34" has 2 letters in 8 characters, exactly 0.25, and is
    // kept; "ab-12-345" has 2 in 9, about 0.22, and is generic. The digit rule includes its limit:
    // 6 digits of 15 is 0.4 and generic, 6 of 16 is 0.375 and not. "Document de travail" survives
    // because "travail" is neither a filler word nor shorter than four letters. A month counts
    // alone or before numbers, so "May report" is kept.
    const Case cases[] {
        // Empty after normalisation.
        { "", true },
        { "   ", true },
        // Default names of cameras and applications: no letter, or fewer than four, after the prefix.
        { "IMG_1234", true },
        { "DSC01234", true },
        { "PXL_20240501_101530123", true },
        { "image", true },
        { "Scan 2024-03-01", true },
        { "Pasted image 2024-05-01 101233", true },
        { "WhatsApp Image 2024-05-01 at 10.12.33", true },
        { "Nouvel enregistrement 12", true },
        { "Screencast from 2024-05-01 10-12-33", true },
        // A letter right after the prefix makes another word.
        { "Images de vacances", false },
        { "Documentation utilisateur", false },
        // Filler words after a prefix.
        { "Document final copie", true },
        { "Untitled spreadsheet 3", true },
        { "Document de travail", false },
        // Identifiers.
        { "3F2504E0-4F89-11D3-9A0C-0305E82C3301", true },
        { "3f2504e0-4f89-11d3-9a0c-0305e82c3301 (1)", true },
        { "a1b2c3d4e5f60718", true },
        { "a1b2c3d4e5f6071", false }, // 15 hexadecimal characters
        { "2024-05-01 (2)", true },
        // Letter ratio below 0.25 over more than 5 characters.
        { "A1_2024_0001", true },
        { "a-1-23", true },
        { "a-1-2", false }, // only 5 characters
        { "ab-12-34", false }, // exactly 0.25
        { "ab-12-345", true },
        // A digit run of five or more with at least 40% numbers.
        { "Facture 123456", true },
        { "Facturexy 123456", true }, // 6 of 15: exactly 0.4
        { "Facturexyz 123456", false }, // 6 of 16
        { "Facture eau 123456", false },
        { "Facture 1234", false }, // no run of five
        // A month followed by numbers only.
        { "Janvier 2024", true },
        { "mai", true },
        { "Décembre 12 2023", true },
        { "May report", false },
        { "Rapport annuel 2023", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GenericNameDetector::isGeneric(c.name), c.expected);
    }
}

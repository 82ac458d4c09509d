/*
 * Checks how a naming policy turns free text into a file name: sanitising the text, adding a
 * collision number and extension, then fitting the whole into a byte limit. Sizes are counted in
 * UTF-8 bytes, but cuts must respect what a reader sees as one character. The policy's JSON form
 * and its rejected limits are covered as well.
 */
#include "naming/NamingPolicy.h"

#include "support/SummaryFixtures.h"
#include "text/Unicode.h"

#include <gtest/gtest.h>

using lumaro::DecodingError;
using lumaro::Json;
using lumaro::NamingPolicy;

using lumaro::testing::repeated;

TEST(NamingPolicySanitize, AppliesRulesInOrder)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    // ":" and "/" become hyphens, other forbidden characters become spaces, and runs of spaces
    // shrink to one, so "a<>b" gives "a b". Invisible and control characters vanish without
    // leaving a space, whereas tabs and line breaks leave one. Decomposed accents are composed.
    const Case cases[] {
        { "  ..Rapport: 2024/03  ", "Rapport- 2024-03" },
        { "a?b", "a b" },
        { "a<>b", "a b" },
        { "Notes\tde réunion", "Notes de réunion" },
        { "Notes\nde\r\nréunion", "Notes de réunion" },
        { "Notes\u2028de", "Notes de" },
        { "in\u200Bvisible\x01", "invisible" },
        { "...", "" },
        { "", "" },
        { "rapport.", "rapport" },
        { "e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9" },
        { "a\u00A0b\u202Fc", "a b c" },
        { "a*b|c\\d\"e", "a b c d e" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(NamingPolicy::sanitize(c.input), c.expected);
    }
}

TEST(NamingPolicyFileName, AssemblesBaseCollisionAndExtension)
{
    const NamingPolicy policy;
    EXPECT_EQ(policy.fileName("", "pdf"), "Sans titre.pdf");
    EXPECT_EQ(policy.fileName("???", "pdf"), "Sans titre.pdf");
    EXPECT_EQ(policy.fileName("Facture", "pdf", 2), "Facture 2.pdf");
    EXPECT_EQ(policy.fileName("Facture", "", 3), "Facture 3");
    EXPECT_EQ(policy.fileName("Facture", ""), "Facture");
    EXPECT_EQ(policy.fileName("Facture", "PDF"), "Facture.PDF");
    // A collision suffix over 200 bytes drops its number.
    const std::string longExtension(205, 'x');
    // The suffix " 2." plus 205 bytes makes 208, over the 200 allowed.
    EXPECT_EQ(policy.fileName("F", longExtension, 2), "F." + longExtension);
}

TEST(NamingPolicyFileName, StaysWithinTheByteBudgetWithoutSplittingCharacters)
{
    const NamingPolicy policy;
    // 251 + 4 bytes for ".pdf" fills the 255-byte limit exactly.
    EXPECT_EQ(policy.fileName(std::string(300, 'a'), "pdf"), std::string(251, 'a') + ".pdf");

    const auto accents = policy.fileName(repeated("é", 200), "pdf");
    // "é" takes two bytes, so 125 of them use 250 of the 251 bytes left and one byte stays unused.
    EXPECT_EQ(accents, repeated("é", 125) + ".pdf");
    EXPECT_EQ(accents.size(), 254u);

    // One flag is two four-byte scalars. After 246 letters only five bytes remain, so the first
    // scalar alone would fit; the flag must go whole instead of leaving half of it.
    const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
    const auto flagged = policy.fileName(std::string(246, 'a') + flag, "pdf");
    EXPECT_EQ(flagged, std::string(246, 'a') + ".pdf");

    // The extension is cut to 253 bytes, which leaves room for one byte of the base and the dot.
    EXPECT_EQ(policy.fileName("Rapport", std::string(300, 'e')), "R." + std::string(253, 'e'));
    const NamingPolicy tiny { 60, 1 };
    EXPECT_EQ(tiny.fileName("Rapport", "pdf"), "R");
}

TEST(NamingPolicyFileName, CutsAnOversizedSingleCharacterAtAScalarBoundary)
{
    // One grapheme cluster: a letter carrying 200 combining acute accents (401 bytes).
    const std::string zalgo = "a" + repeated("\xCC\x81", 200);
    // The case depends on this: a cut between whole characters would leave no base at all.
    ASSERT_EQ(lumaro::text::characterCount(zalgo), 1u);
    const auto name = NamingPolicy {}.fileName(zalgo, "pdf");
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(lumaro::text::isValidUtf8(name));
    EXPECT_EQ(name.substr(0, 2), "\xC3\xA1"); // NFC composes the first accent
}

TEST(NamingPolicyCoding, RoundTripsAndRejectsBadLimits)
{
    const NamingPolicy policy { 40, 200 };
    // The exact text also fixes the key order, which is not alphabetical.
    EXPECT_EQ(policy.toJson().dump(), R"({"maxTitleLength":40,"maxFileNameBytes":200})");
    EXPECT_EQ(NamingPolicy::fromJson(policy.toJson()), policy);
    // In turn: a missing key, a zero limit, a negative limit and a number given as text.
    EXPECT_THROW((void)NamingPolicy::fromJson(Json { { "maxTitleLength", 60 } }), DecodingError);
    EXPECT_THROW((void)NamingPolicy::fromJson(Json { { "maxTitleLength", 0 }, { "maxFileNameBytes", 255 } }), DecodingError);
    EXPECT_THROW((void)NamingPolicy::fromJson(Json { { "maxTitleLength", 60 }, { "maxFileNameBytes", -1 } }), DecodingError);
    EXPECT_THROW((void)NamingPolicy::fromJson(Json { { "maxTitleLength", "60" }, { "maxFileNameBytes", 255 } }), DecodingError);
}

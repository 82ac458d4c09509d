/*
 * Checks matching, replacing, case handling and the limits of the regular expression wrapper on
 * UTF-8 text.
 */
#include "text/Regex.h"

#include <gtest/gtest.h>

using lumaro::text::Regex;

TEST(Regex, ReportsByteOffsetsAndGroupsInUtf8Text)
{
    const Regex pattern(R"((\d{2})/(\d{2})(x)?)");
    const auto match = pattern.firstMatch("été 12/03");
    ASSERT_TRUE(match);
    // Offsets count bytes: each "é" takes two, so "été " is 2 + 1 + 2 + 1 = 6.
    EXPECT_EQ(match->begin, 6u);
    EXPECT_EQ(match->text, "12/03");
    EXPECT_EQ(match->group(1), "12");
    EXPECT_EQ(match->group(2), "03");
    // The groups list leaves out the whole match, so index 2 is the third group; unmatched, it is
    // empty.
    EXPECT_FALSE(match->groups[2].has_value());
    EXPECT_EQ(pattern.allMatches("01/02 03/04").size(), 2u);
}

TEST(Regex, ReplacesWithGroupReferencesAndHonoursCase)
{
    EXPECT_EQ(Regex(R"((\w+)@)").replaceAll("jean@ paul@", "<$1>"), "<jean> <paul>");
    EXPECT_TRUE(Regex("facture", { .caseInsensitive = true }).contains("FACTURE"));
    EXPECT_FALSE(Regex("facture").contains("FACTURE"));
    EXPECT_TRUE(Regex(R"(\d+)").matchesWhole("2026"));
    EXPECT_FALSE(Regex(R"(\d+)").matchesWhole("2026a"));
}

TEST(Regex, RunawayPatternCountsAsNoMatchUnderTimeLimit)
{
    // Nested repeats can split forty letters in exponentially many ways before the "b" rules out a
    // match.
    const Regex catastrophic("(a+)+$", { .timeLimitSteps = 5 });
    EXPECT_FALSE(catastrophic.contains(std::string(40, 'a') + "b"));
}

TEST(Regex, InvalidPatternIsRejected) { EXPECT_THROW(Regex("(unclosed"), std::invalid_argument); }

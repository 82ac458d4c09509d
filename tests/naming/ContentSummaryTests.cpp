/*
 * Checks the text side of a ContentSummary: counting letters, joining lines under a length cap,
 * the JSON round trip and equality. Two units of length are at work: the cap counts whole visible
 * characters, while letter counts go by code point, so a decomposed é is 1 for the cap and 2 for
 * the letter count. The tests are independent of one another.
 */
#include "naming/ConfidenceScorer.h"
#include "naming/ContentSummary.h"
#include "naming/LetterCount.h"
#include "support/SummaryFixtures.h"

#include <gtest/gtest.h>

using namespace lumaro;

using lumaro::testing::repeated;
using lumaro::testing::withLines;

TEST(LetterCount, CountsLetterScalars)
{
    EXPECT_EQ(letterCount("été 2026"), 3);
    // The combining accent counts as a letter of its own: e, accent, t and é make 4.
    EXPECT_EQ(letterCount("e\xCC\x81t\xC3\xA9"), 4);
    EXPECT_EQ(letterCount(""), 0);
    EXPECT_EQ(letterCount("2026"), 0);
    EXPECT_EQ(letterCount("---"), 0);
}

TEST(MonthNumbers, HoldsFrenchAndEnglishNamesOnly)
{
    const auto& months = ConfidenceScorer::monthNumbers();
    // 12 French and 12 English names, no spelling shared; the keys are folded, hence "aout".
    EXPECT_EQ(months.size(), 24u);
    EXPECT_EQ(months.at("mars"), 3);
    EXPECT_EQ(months.at("march"), 3);
    EXPECT_EQ(months.at("aout"), 8);
    EXPECT_FALSE(months.contains("mar"));
    EXPECT_FALSE(months.contains("févr"));
}

TEST(ContentSummaryText, JoinsAndCapsInCharacters)
{
    struct Case {
        const char* label;
        std::vector<std::string> lines;
        std::string expected;
    };
    const std::string line1000 = std::string(1000, 'a');
    const std::string line1480 = std::string(1480, 'a');
    // A line may take the room left out of 1500 minus one for a newline, even the first line: 1500
    // characters become 1499, and after 1000 there are 500 left, so 499 of the b's fit. At 1480
    // just 20 are left, below the minimum of 21, and the join ends there: "c" would fit but is not
    // added.
    const std::vector<Case> cases {
        { "no lines", {}, "" },
        { "blank line kept between lines", { "a", "", "b" }, "a\n\nb" },
        { "leading blank line adds nothing", { "", "b" }, "b" },
        { "1499 stays whole", { std::string(1499, 'x') }, std::string(1499, 'x') },
        { "1500 is cut to 1499", { std::string(1500, 'x') }, std::string(1499, 'x') },
        { "second line cut to fill 1500", { line1000, std::string(600, 'b') }, line1000 + "\n" + std::string(499, 'b') },
        { "room below 21 stops", { line1480, std::string(30, 'b'), "c" }, line1480 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(withLines(c.lines).text(), c.expected);
    }
}

TEST(ContentSummaryText, CountsCombiningMarksAndFlagsAsOneCharacter)
{
    const std::string eAcute = "e\xCC\x81";
    const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
    const auto capped = withLines({ repeated(eAcute, 1600) }).text();
    EXPECT_EQ(capped, repeated(eAcute, 1499));
    // A flag is two code points and eight bytes, so counting either of those would cut this text.
    EXPECT_EQ(withLines({ repeated(flag, 1499) }).text(), repeated(flag, 1499));
    EXPECT_EQ(withLines({ repeated(eAcute, 10) }).letterCount(), 20);
}

TEST(ContentSummaryCoding, OmitsAbsentFieldsAndRoundTrips)
{
    ContentSummary summary;
    summary.kind = ContentSummary::Kind::pdf;
    summary.lines = { "Facture", "EDF" };
    const Json json = summary.toJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    // Comparing lists fixes the key order too, not just which keys are present.
    EXPECT_EQ(keys, (std::vector<std::string> { "kind", "lines", "labels", "textFromOCR", "textFromSpeech" }));
    EXPECT_EQ(ContentSummary::fromJson(json), summary);

    summary.labels = { { "document", 0.5 } };
    summary.documentTitle = "Titre";
    summary.pageCount = 3;
    summary.pixelWidth = 100;
    summary.pixelHeight = 50;
    summary.date = json::fromReferenceSeconds(800000000);
    summary.period = DocumentPeriodExtractor::Period { 3, 2026 };
    summary.duration = 12.5;
    summary.textFromSpeech = true;
    summary.formatName = "Word";
    const Json full = summary.toJson();
    // The 5 required keys plus 8 optional ones; textFromSpeech was already among the five.
    EXPECT_EQ(full.size(), 13u);
    EXPECT_EQ(full["date"], 800000000.0);
    EXPECT_EQ(full["period"].dump(), R"({"month":3,"year":2026})");
    EXPECT_EQ(ContentSummary::fromJson(json::parse(full.dump())), summary);
}

TEST(ContentSummaryCoding, RejectsMissingRequiredKeysAndUnknownKinds)
{
    const Json valid = ContentSummary {}.toJson();
    for (const char* key : { "kind", "lines", "labels", "textFromOCR", "textFromSpeech" }) {
        SCOPED_TRACE(key);
        // A fresh copy for each key, so the error comes from that one missing key.
        Json broken = valid;
        broken.erase(key);
        EXPECT_THROW((void)ContentSummary::fromJson(broken), DecodingError);
    }
    Json unknownKind = valid;
    unknownKind["kind"] = "Photo";
    EXPECT_THROW((void)ContentSummary::fromJson(unknownKind), DecodingError);
    EXPECT_THROW((void)DocumentPeriodExtractor::Period::fromJson(Json { { "month", 3 } }), DecodingError);
}

TEST(ContentSummaryEquality, ComparesLabelConfidencesExactly)
{
    auto a = withLines({ "x" });
    auto b = a;
    a.labels = { { "cat", 0.5 } };
    // In single precision both values would round to 0.5, so this also needs the confidence kept
    // as a double.
    b.labels = { { "cat", 0.50000001 } };
    EXPECT_NE(a, b);
    EXPECT_EQ(kindFromRawValue("ebook"), ContentSummary::Kind::ebook);
    EXPECT_EQ(allKinds().size(), 11u);
}

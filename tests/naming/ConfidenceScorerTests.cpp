/*
 * Checks how a proposed title earns its confidence, from the final score down to the word ratio,
 * token splitting, period words and date months behind it. Small builders make a ContentSummary
 * with just the evidence a row needs, and table-driven tests pass those rows to score or
 * groundingRatio. The folding, splitting and date rules checked last also shape the ratio and
 * score rows above them.
 */
#include "naming/ConfidenceScorer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace lumaro;
using Source = ConfidenceScorer::Source;

namespace {

ContentSummary withText(std::string text)
{
    ContentSummary summary;
    summary.kind = ContentSummary::Kind::pdf;
    // Empty text leaves lines empty instead of holding one blank line, so withLabel("", ...) and
    // withTitle("", ...) describe a document with no text at all.
    if (!text.empty())
        summary.lines = { std::move(text) };
    return summary;
}

ContentSummary withPeriod(std::string text, std::int64_t month, std::int64_t year)
{
    ContentSummary summary = withText(std::move(text));
    summary.period = DocumentPeriodExtractor::Period { month, year };
    return summary;
}

ContentSummary withLabel(std::string text, double confidence)
{
    ContentSummary summary = withText(std::move(text));
    summary.labels = { { "document", confidence }, { "text", 0.1 } };
    return summary;
}

ContentSummary withTitle(std::string text, std::string documentTitle)
{
    ContentSummary summary = withText(std::move(text));
    summary.documentTitle = std::move(documentTitle);
    return summary;
}

} // namespace

// Matching is exact, case included: "Model" and "" give nullopt rather than some default source.
TEST(ConfidenceScorerSource, UsesItsRawValues)
{
    EXPECT_EQ(rawValue(Source::model), "model");
    EXPECT_EQ(rawValue(Source::fallback), "fallback");
    EXPECT_EQ(sourceFromRawValue("model"), Source::model);
    EXPECT_EQ(sourceFromRawValue("fallback"), Source::fallback);
    EXPECT_EQ(sourceFromRawValue("Model"), std::nullopt);
    EXPECT_EQ(sourceFromRawValue(""), std::nullopt);
}

// The grounded rows fit 0.35 + 0.65 × ratio, rounded to two decimals, then capped for a fallback
// source. In "Relevé mars" only mars is found, through 15/03/2026: the ratio is 1/2, the sum
// 0.675, the score 0.68. Text under the letter threshold with no label and no document title gives
// 0.1 instead; a document title, even an empty one, leads to the formula however short the text.
TEST(ConfidenceScorerScore, ScoresByTextLabelsAndSource)
{
    // 19 and 20 letters, digits and spaces not counted.
    const std::string nineteen = "Facture 2026 d electricite";
    const std::string twenty = "Facture 2026 du electricite";
    struct Case {
        const char* name;
        ConfidenceScorer scorer;
        std::string title;
        ContentSummary summary;
        Source source;
        double expected;
    };
    // The cap is a ceiling, not a target: at 0.9 a fully grounded fallback title drops from 1.0 to
    // 0.9, but one with no word in the text stays at 0.35.
    const Case cases[] {
        { "too little text", {}, "Facture electricite", withText(nineteen), Source::model, 0.1 },
        { "enough text", {}, "Facture electricite", withText(twenty), Source::model, 1.0 },
        { "little text, label", {}, "Sans rapport", withLabel("", 0.92), Source::model, 0.52 },
        { "little text, label, fallback", {}, "Sans rapport", withLabel("", 0.92), Source::fallback, 0.52 },
        { "little text, sure label, fallback capped", {}, "Photo", withLabel("", 1.0), Source::fallback, 0.55 },
        { "empty document title counts as present", {}, "Facture EDF", withTitle("", ""), Source::model, 0.35 },
        { "document title grounds", {}, "Contrat location", withTitle("", "Contrat de location"), Source::model,
            1.0 },
        { "fully grounded, fallback", {}, "Facture electricite", withText(twenty), Source::fallback, 0.55 },
        { "period tokens removed", {}, "Facture EDF octobre 2026",
            withPeriod("FACTURE EDF consommation du mois", 10, 2026), Source::model, 1.0 },
        { "month grounded by a date, half rounded up", {}, "Relevé mars",
            withText("Opération du 15/03/2026, montant débité"), Source::model, 0.68 },
        { "a quarter, 51.2499 rounded down", {}, "Facture loyer garage jardin",
            withText("Une facture pour la maison"), Source::model, 0.51 },
        { "only stop words and short words", {}, "Le de la et un CV",
            withText("Le de la et un CV pour la maison"), Source::model, 0.35 },
        { "custom cap", { .fallbackCap = 0.9 }, "Facture electricite", withText(twenty), Source::fallback, 0.9 },
        { "custom cap above base", { .fallbackCap = 0.9 }, "Sans rapport", withText(twenty), Source::fallback,
            0.35 },
        { "custom letter threshold", { .minLettersForGrounding = 5 }, "Facture", withText("Facture"),
            Source::model, 1.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.scorer.score(c.title, c.summary, c.source), c.expected);
    }
}

TEST(ConfidenceScorerScore, HasItsDefaults)
{
    const ConfidenceScorer scorer;
    EXPECT_EQ(scorer.minLettersForGrounding, 20);
    EXPECT_DOUBLE_EQ(scorer.fallbackCap, 0.55);
}

// The ratio is matched title words over the title words kept once period words, stop words and
// short words are dropped. "Facture mars 2026" against "facture" gives 1/3 without a period; with
// period 3/2026 just facture is left, so 1/1. When no word is left the ratio is 0, not a division
// by zero.
TEST(ConfidenceScorerGroundingRatio, MatchesWordsPrefixesAndDatedMonths)
{
    struct Case {
        const char* name;
        std::string title;
        ContentSummary summary;
        double expected;
    };
    // Loose matching needs a shared prefix of at least five characters and allows two extra ones:
    // abonnement meets abonnementsx but not abonnementsxy, and factu and factxx share just four.
    // Shorter words must match exactly.
    const Case cases[] {
        { "repeated word counts twice", "Photo photo plage", withText("Une plage au soleil"), 1.0 / 3 },
        { "plural", "Facture", withText("Vos factures"), 1 },
        { "truncated", "Facture", withText("factur"), 1 },
        { "long plural", "Abonnement", withText("abonnements"), 1 },
        { "two extra characters", "Abonnement", withText("abonnementsx"), 1 },
        { "three extra characters", "Abonnement", withText("abonnementsxy"), 0 },
        { "prefix shorter than five", "Factu", withText("factxx"), 0 },
        { "four characters need an exact match", "Fact", withText("facture"), 0 },
        { "three characters exact", "EDF", withText("edf"), 1 },
        { "folded", "Électricité Février", withText("ELECTRICITE FEVRIER"), 1 },
        { "split at punctuation", "Facture EDF", withText("facture-edf"), 1 },
        { "title word inside a corpus word", "Edf", withText("edfx"), 0 },
        { "period removed", "Facture mars 2026", withPeriod("facture", 3, 2026), 1 },
        { "same words without period", "Facture mars 2026", withText("facture"), 1.0 / 3 },
        { "only period words", "Mars 2026", withPeriod("facture", 3, 2026), 0 },
        { "english month of the period", "Invoice March", withPeriod("invoice", 3, 2026), 1 },
        { "day-first date", "Mars", withText("le 15/03/2026"), 1 },
        { "short year", "March", withText("le 15.03.26"), 1 },
        { "month-first date", "Decembre", withText("12/13/2024"), 1 },
        { "iso date", "Mars", withText("le 2026-03-15"), 1 },
        { "iso month 13", "Mars", withText("le 2026-13-01"), 0 },
        { "impossible day", "Fevrier", withText("le 31/02/2026"), 0 },
        { "other month", "Avril", withText("le 15/03/2026"), 0 },
        { "no words", "", withText("facture"), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ConfidenceScorer::groundingRatio(c.title, c.summary), c.expected);
    }
}

TEST(ConfidenceScorerTokens, FoldsAndSplitsAtNonAlphanumerics)
{
    using Tokens = std::vector<std::string>;
    EXPECT_EQ(ConfidenceScorer::tokens("Février, AOÛT_2026 -- l'été"),
        (Tokens { "fevrier", "aout", "2026", "l", "ete" }));
    EXPECT_EQ(ConfidenceScorer::tokens("a a\tb"), (Tokens { "a", "a", "b" }));
    EXPECT_EQ(ConfidenceScorer::tokens("  ...  "), Tokens {});
    // titleTokens filters what tokens would keep: "12" goes as too short and "des" as a stop word,
    // since "sci" is just as long and stays.
    EXPECT_EQ(ConfidenceScorer::titleTokens("Le relevé des comptes de la SCI du 12"),
        (Tokens { "releve", "comptes", "sci" }));
}

// The names are in the folded form that tokens yields, "aout" and not "août"; otherwise they could
// not be matched against title words.
TEST(ConfidenceScorerPeriodTokens, HoldsYearAndBothMonthNames)
{
    using Set = std::set<std::string, std::less<>>;
    EXPECT_EQ(ConfidenceScorer::periodTokens(3, 2026), (Set { "2026", "mars", "march" }));
    EXPECT_EQ(ConfidenceScorer::periodTokens(8, 1999), (Set { "1999", "aout", "august" }));
}

TEST(ConfidenceScorerMonthsInDates, KeepsOnlyValidDates)
{
    using Months = std::set<std::int64_t>;
    // Separators may differ within one date, so 1.7-95 gives July. 12/13/2024 is read month first
    // and gives 12, but an ISO date with month 13 is dropped, not swapped.
    EXPECT_EQ(ConfidenceScorer::monthsInDates("15/03/2026, 2026-11-02, 31/02/2026, 2026-13-01, 12/13/2024, 1.7-95"),
        (Months { 3, 7, 11, 12 }));
    // A longer run of digits is not cut to fit: 123/05/2026 must not pass as 23/05/2026.
    EXPECT_EQ(ConfidenceScorer::monthsInDates("2026-00-10 et 0/5/2026 et 123/05/2026"), Months {});
}

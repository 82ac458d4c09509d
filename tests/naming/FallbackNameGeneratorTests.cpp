/*
 * Checks how a title is derived from a content summary: a document title wins when one is set,
 * otherwise words are gathered from the leading lines that look like real text. makeTitle reports
 * "nothing found" as an empty optional, and generateTitle turns that into a thrown
 * nothingToPropose error. The last test pins isUsableLine, the filter that decides which lines may
 * contribute words.
 */
#include "naming/FallbackNameGenerator.h"

#include "support/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace lumaro;

namespace {

using lumaro::testing::withLines;

// The default line is itself usable, so a generator that wrongly fell through to the lines would
// return "Texte du document ici" and not the value a test expects.
ContentSummary withDocumentTitle(std::string title, std::vector<std::string> lines = { "Texte du document ici" })
{
    ContentSummary summary = withLines(std::move(lines));
    summary.documentTitle = std::move(title);
    return summary;
}

} // namespace

TEST(FallbackNameGenerator, TakesTheFirstWordsOfTheDocumentTitle)
{
    const FallbackNameGenerator generator;
    // Six words is the default limit: "société" is the sixth, so "Exemple" is dropped.
    EXPECT_EQ(generator.makeTitle(withDocumentTitle("Rapport annuel 2025 de la société Exemple")),
        "Rapport annuel 2025 de la société");
    // Tabs, line breaks and the no-break space separate words too, and the words are joined again
    // with one plain space.
    EXPECT_EQ(generator.makeTitle(withDocumentTitle("  Devis\tn°\u00A042\n ")), "Devis n° 42");
    EXPECT_EQ(FallbackNameGenerator(2).makeTitle(withDocumentTitle("Rapport annuel 2025")), "Rapport annuel");

    // A title without words is still the answer: the lines are not consulted.
    ContentSummary blank = withDocumentTitle("   ");
    EXPECT_EQ(generator.makeTitle(blank), "");
    FallbackNameGenerator mutableGenerator;
    // An empty title is a result, not a failure: only an empty optional makes generateTitle throw.
    EXPECT_EQ(mutableGenerator.generateTitle(blank, {}), "");
}

TEST(FallbackNameGenerator, CollectsWordsFromTheFirstUsableLines)
{
    struct Case {
        const char* label;
        std::vector<std::string> lines;
        std::optional<std::string> expected;
    };
    // Lines are taken whole until more than two words are held, then the result is cut at six.
    // "Bonjour" and "Madame" make two, so the scan goes on, and the four words of the next line
    // bring it to six.
    const Case cases[] {
        { "boilerplate skipped",
            { "Finder Fichier Édition Présentation", "lun. 14 oct. 09:41", "Devis n° 42 pour travaux" },
            "Devis n° 42 pour travaux" },
        { "stops once more than two words", { "Bonjour", "Madame", "Votre facture de janvier", "Suite du texte" },
            "Bonjour Madame Votre facture de janvier" },
        { "cut at six words", { "Un deux trois quatre cinq six sept huit" }, "Un deux trois quatre cinq six" },
        { "two words do not stop the scan", { "Cher client", "Merci" }, "Cher client Merci" },
        { "only unusable lines", { "abc 123", "12/10/2026 14:32", "" }, std::nullopt },
        { "no lines", {}, std::nullopt },
    };
    const FallbackNameGenerator generator;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(generator.makeTitle(withLines(c.lines)), c.expected);
    }
}

TEST(FallbackNameGenerator, ScansOnlyTheFirstTwentyFiveLines)
{
    // These lines contain no letters, so all 25 are unusable and the one good line sits at
    // position 26, just out of reach.
    std::vector<std::string> lines(25, "--- 12 ---");
    lines.push_back("Facture de janvier");
    FallbackNameGenerator generator;
    EXPECT_EQ(generator.makeTitle(withLines(lines)), std::nullopt);
    // Caught by hand because the value of the error is compared, not only its type.
    try {
        (void)generator.generateTitle(withLines(lines), {});
        FAIL() << "expected nothingToPropose";
    } catch (const NameGenerationError& error) {
        EXPECT_EQ(error, NameGenerationError::nothingToPropose());
    }

    // Dropping one filler line moves the good line to position 25, the last one scanned.
    lines.erase(lines.begin());
    EXPECT_EQ(generator.generateTitle(withLines(lines), {}), "Facture de janvier");
}

TEST(FallbackNameGenerator, AcceptsOnlyLinesWithEnoughLettersAndNoAddress)
{
    struct Case {
        const char* line;
        bool expected;
    };
    // A line needs at least four letters, making up at least 0.4 of its characters with spaces
    // left out: 4 of 11 is 0.36 and fails, 5 of 12 is 0.42 and passes. The remaining rows reject
    // addresses, weekday abbreviations standing as whole words, and rows of menu titles, where a
    // single menu word such as "Fichier" is not enough to reject.
    const Case cases[] {
        { "abc 123", false }, // 3 letters
        { "12/10/2026 14:32", false },
        { "abcd 1234567", false }, // 4 letters of 11 characters
        { "Total : 84,20 €", true }, // 5 of 12
        { "  \tabcd 12345 \t", true }, // 4 of 9 once trimmed
        { "lun. 14 oct. 09:41", false }, // letters pass at 0.4, the weekday prefix does not
        { "Voir https://exemple.org", false },
        { "www.exemple.be", false },
        { "Écrire à jean@exemple.be", false },
        { "Site Exemple.COM officiel", false },
        { "Le site exemple.fr", false },
        { "Exemple.france du nord", true }, // ".fr" not at the end of a word
        { "Monday meeting", true },
        { "Mon rapport", false },
        { "Safari Fichier Modifier", false },
        { "FICHIER ÉDITION Affichage", false },
        { "Fichier modifié", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FallbackNameGenerator::isUsableLine(c.line), c.expected);
    }
}

/*
 * Checks how a raw suggested title becomes a clean one: a single line is chosen, labels,
 * extensions, dates and quotes are stripped, French elisions are repaired, and the result is
 * trimmed, capitalised and shortened. Each case compares the whole result of cleanTitle, so one
 * row often exercises several of these steps. An empty optional means that no usable title was
 * left.
 */
#include "naming/NamingPolicy.h"

#include "text/Unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using lumaro::NamingPolicy;

namespace {

struct Case {
    std::string raw;
    std::optional<std::string> expected;
};

// The policy is a parameter because its title limit affects the result; the trace shows the raw
// title of a failing row.
void expectCleaned(const NamingPolicy& policy, const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(policy.cleanTitle(c.raw), c.expected);
    }
}

} // namespace

TEST(TitleCleanup, RemovesLabelsExtensionsDatesAndQuotes)
{
    // Several removals can apply to one title: "screenshot of invoice.png" loses its prefix and
    // its extension, then gains a capital. "rapport.pdf.png" loses both extensions. A full date
    // goes together with its time, but a month with a year, or a year alone, is kept as part of
    // the title.
    expectCleaned(NamingPolicy {}, {
        { "Titre : Facture d électricité mars 2024.", "Facture d’électricité mars 2024" },
        { "title:budget", "Budget" },
        { "« Relevé de compte »", "Relevé de compte" },
        { "\"Bulletin de paie\"", "Bulletin de paie" },
        { "\u201CLe \u00ABbon\u00BB plan\u201D", "Le \u00ABbon\u00BB plan" },
        { "screenshot of invoice.png", "Invoice" },
        { "Capture d’écran de Facture mobile", "Facture mobile" },
        { "CAPTURE D'ÉCRAN DE Facture", "Facture" },
        { "Nom: devis_plomberie.pdf", "Devis_plomberie" },
        { "Photo plage.JPG", "Photo plage" },
        { "rapport.pdf.png", "Rapport" },
        { "x.png.pdf", "X.png" },
        { "2024-03-05 - Facture gaz", "Facture gaz" },
        { "05.03.24 Facture gaz", "Facture gaz" },
        { "Facture gaz 05/03/2024 14h30", "Facture gaz" },
        { "Facture gaz 2024-03-05T14:30:12", "Facture gaz" },
        { "Rapport 2024", "Rapport 2024" },
        { "Facture/Avoir: gaz", "Facture Avoir gaz" },
        // The label is anchored at the very start.
        { "  Titre : Budget", "Titre Budget" },
    });
}

TEST(TitleCleanup, TakesTheFirstNonBlankLineWithoutControls)
{
    // U+2028 ends a line just as "\n" does, while a tab becomes a space. Zero-width and control
    // characters disappear, which rejoins "Fac" and "ture".
    expectCleaned(NamingPolicy {}, {
        { "\n \t\nFacture gaz\nAutre ligne", "Facture gaz" },
        { "Facture\u2028gaz", "Facture" },
        { "Facture\tgaz", "Facture gaz" },
        { "Fac\u200Bture\x01 gaz", "Facture gaz" },
        { "\n\n", std::nullopt },
    });
}

TEST(TitleCleanup, RepairsElisionsOfLowerCaseLettersAndAtTheStart)
{
    // A capital letter is repaired at the very start only: "L été" changes, but the C in "Vitamine
    // C et D" stays although a vowel follows. An "h" counts like a vowel, as in "d hébergement".
    expectCleaned(NamingPolicy {}, {
        { "l'été", "L’été" },
        { "Facture d électricité", "Facture d’électricité" },
        { "L été indien", "L’été indien" },
        { "qu il pleuve", "Qu’il pleuve" },
        { "Ce qu elle veut", "Ce qu’elle veut" },
        { "Vitamine C et D", "Vitamine C et D" },
        { "Plan B ou C", "Plan B ou C" },
        { "Rapport d activité et d hébergement", "Rapport d’activité et d’hébergement" },
        { "Bid et Ask", "Bid et Ask" }, // "d" inside a word is no elision
    });
}

TEST(TitleCleanup, TrimsPunctuationAndCapitalises)
{
    // "A1" is rejected while "Ab" passes, so length alone does not decide. Combining marks
    // attached to leading punctuation go with it, and capitalising "ß" yields two letters.
    expectCleaned(NamingPolicy {}, {
        { "Compte-rendu : réunion…", "Compte-rendu réunion" },
        { "Devis — Plomberie —", "Devis — Plomberie" },
        { "._- Facture !", "Facture" },
        { ".\u0301.\u065A Facture", "Facture" },
        { "ßklasse", "SSklasse" },
        { "e\xCC\x81te\xCC\x81 indien", "Été indien" },
        { "42", std::nullopt },
        { "A1", std::nullopt },
        { "---", std::nullopt },
        { "", std::nullopt },
        { "Ab", "Ab" },
    });
}

TEST(TitleCleanup, CutsLongTitlesAtASpace)
{
    const NamingPolicy policy;
    const std::string longTitle
        = "Analyse comparative des offres d’électricité et de gaz pour les professionnels en 2024";
    // Counted in characters, not bytes; the accents and the curly apostrophe take several bytes
    // each.
    ASSERT_EQ(lumaro::text::characterCount(longTitle), 86u);
    const auto cut = policy.cleanTitle(longTitle);
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, "Analyse comparative des offres d’électricité et de gaz pour");
    // The cut falls on the space after "pour", so 59 of the 60 allowed characters are used.
    EXPECT_EQ(lumaro::text::characterCount(*cut), 59u);

    // No space at or after position 30: a hard cut at 60 characters.
    EXPECT_EQ(policy.cleanTitle("Ab " + std::string(70, 'x')), "Ab " + std::string(57, 'x'));
    // With no space at all the cut is hard too, and the first letter is still capitalised.
    EXPECT_EQ(policy.cleanTitle(std::string(70, 'x')), "X" + std::string(59, 'x'));
    // Punctuation left at the cut goes too.
    EXPECT_EQ(policy.cleanTitle(std::string(45, 'x') + ", " + std::string(20, 'y')), "X" + std::string(44, 'x'));

    const NamingPolicy narrow { 10, 255 };
    // The first ten characters are "Facture ga", so the cut goes back to the space at position 7.
    // In the next case the space at position 2 is too early, and ten characters are kept.
    EXPECT_EQ(narrow.cleanTitle("Facture gaz et eau"), "Facture");
    EXPECT_EQ(narrow.cleanTitle("Ab cdefghijklmn"), "Ab cdefghi");
}

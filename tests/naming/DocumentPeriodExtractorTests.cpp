/*
 * Checks how the month and year a document covers are found in its text. isPeriodDocument looks
 * for a keyword in the opening, period validates one day, month and year, and lastValidDate picks
 * from several dates. extract tries a date range, then labelled dates, then month names, and
 * detect runs that search just for documents with a keyword. localizedDescription puts the result
 * into words.
 */
#include "naming/DocumentPeriodExtractor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Periods = lumaro::DocumentPeriodExtractor;
using Periods::Period;

namespace {

// Lets an optional Period be compared as text, so a failure prints a readable value. Nothing is
// padded: March 2026 is "3/2026".
std::string describe(const std::optional<Period>& period)
{
    return period ? std::to_string(period->month) + "/" + std::to_string(period->year) : "none";
}

constexpr std::optional<Period> none = std::nullopt;

} // namespace

TEST(DocumentPeriodExtractorIsPeriodDocument, RecognisesKeywordsInTheOpening)
{
    struct Case {
        std::string text;
        bool expected;
    };
    // Keywords are whole words in either case: facture before a full stop counts, factures and
    // facturer do not. A bare relevé counts at the start of a line, blanks before it allowed, but
    // not inside a sentence, unless a word such as carte follows. For the limit, 792 characters, a
    // space and the 7 of facture end at 800; one more x makes 801. Line breaks do not restart the
    // count.
    const Case cases[] {
        { "Relevé de compte n° 12", true },
        { "Banque Populaire\nRELEVÉ\nPage 1", true },
        { "Madame,\n \tRelevé des opérations", true },
        { "Votre relevé carte de mars", true },
        { "voir le relevé ci-joint", false },
        { "Merci pour votre FACTURE.", true },
        { "Les factures du mois", false },
        { "Il faut facturer", false },
        { "BULLETIN DE PAIE", true },
        { "Reçu pour la somme de 20 €", true },
        { "Avis d'échéance 2026", true },
        { "Avis d’échéance 2026", true },
        { "Bank statement", true },
        { "Pay slip for October", true },
        { "Compte rendu de réunion", false },
        { "", false },
        // The keyword must end within the first 800 characters.
        { std::string(793, 'x') + " facture", false },
        { std::string(792, 'x') + " facture", true },
        { std::string(792, 'x') + "\n" + std::string(100, 'y') + "\nfacture", false },
    };
    for (const auto& c : cases) {
        // Cut to 60 bytes, so the rows of 800 characters do not flood the failure output.
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(Periods::isPeriodDocument(c.text), c.expected);
    }
}

TEST(DocumentPeriodExtractorIsPeriodDocument, CountsCharactersNotBytes)
{
    // 792 two-byte characters: the keyword still ends at character 800.
    std::string opening;
    for (int i = 0; i < 792; ++i)
        opening += "é";
    // The opening alone is 1584 bytes, so counting bytes would make this false. The second space
    // below moves the keyword's end from 800 to 801.
    EXPECT_TRUE(Periods::isPeriodDocument(opening + " facture"));
    EXPECT_FALSE(Periods::isPeriodDocument(opening + "  facture"));
}

TEST(DocumentPeriodExtractorPeriod, ValidatesDayFirstDates)
{
    struct Case {
        const char* day;
        const char* month;
        const char* year;
        std::optional<Period> expected;
    };
    // A short year is expanded first, then held to 1990 to 2100, both included: 89 becomes 1989
    // and is rejected, 69 becomes 2069 and is kept. The value decides, not the number of digits,
    // so 0026 is 2026. 29/02/2100 lies in that window but fails because 2100 is no leap year.
    // Signs, letters, other digits and a year too large for an integer give none instead of
    // throwing.
    const Case cases[] {
        { "15", "03", "2026", Period { 3, 2026 } },
        { "1", "1", "26", Period { 1, 2026 } },
        // Two-digit years: 70 to 99 belong to the last century, then the window applies.
        { "31", "12", "95", Period { 12, 1995 } },
        { "1", "1", "90", Period { 1, 1990 } },
        { "1", "1", "89", none },
        { "1", "1", "70", none },
        { "1", "1", "69", Period { 1, 2069 } },
        { "1", "1", "00", Period { 1, 2000 } },
        { "1", "1", "0026", Period { 1, 2026 } },
        { "1", "1", "1989", none },
        { "1", "1", "1990", Period { 1, 1990 } },
        { "31", "12", "2100", Period { 12, 2100 } },
        { "1", "1", "2101", none },
        // Month first only when the date cannot be read day first.
        { "12", "13", "2024", Period { 12, 2024 } },
        { "05", "04", "2024", Period { 4, 2024 } },
        { "13", "13", "2024", none },
        { "0", "5", "2024", none },
        { "5", "0", "2024", none },
        { "31", "04", "2026", none },
        { "30", "04", "2026", Period { 4, 2026 } },
        { "31", "02", "2024", none },
        { "29", "02", "2024", Period { 2, 2024 } },
        { "29", "02", "2023", none },
        { "29", "02", "2000", Period { 2, 2000 } },
        { "29", "02", "2100", none },
        { "", "02", "2024", none },
        { "1", "x", "2024", none },
        { "+1", "02", "2024", none },
        { "1", "02", "\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA6", none }, // Arabic-Indic digits
        { "1", "02", "99999999999999999999999", none },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.day) + "/" + c.month + "/" + c.year);
        EXPECT_EQ(describe(Periods::period(c.day, c.month, c.year)), describe(c.expected));
    }
}

// An impossible last date does not end the search: 31/02/2026 is skipped and the date before it is
// used.
TEST(DocumentPeriodExtractorLastValidDate, TriesDatesFromTheLast)
{
    EXPECT_EQ(describe(Periods::lastValidDate("05/05/2025 puis 06/06/2026")), "6/2026");
    EXPECT_EQ(describe(Periods::lastValidDate("01/01/2026 puis 31/02/2026")), "1/2026");
    EXPECT_EQ(describe(Periods::lastValidDate("31/02/2026")), "none");
    EXPECT_EQ(describe(Periods::lastValidDate("sans date")), "none");
}

TEST(DocumentPeriodExtractorExtract, FindsRangesLabelsAndMonthNames)
{
    struct Case {
        const char* name;
        std::string text;
        bool allowMonthNames;
        std::optional<Period> expected;
    };
    // A range gives its end date, or its start if the end is impossible: 31/11 falls back to
    // 01/10. If both fail, the labels come next, not a second range. Label patterns are tried in a
    // fixed order, not by position, so date d'émission beats an earlier facture du. An impossible
    // date moves on to the next pattern, not to a later match of the same one. Month names come
    // last, if allowed, and 1999 is refused there although numeric dates accept it.
    const Case cases[] {
        { "range end date", "Période du 01/10/2026 au 31/10/2026", false, Period { 10, 2026 } },
        { "range start when end impossible", "du 01/10/2026 au 31/11/2026", false, Period { 10, 2026 } },
        { "range with short years", "DU 01.09.26 AU 30.09.26", false, Period { 9, 2026 } },
        { "range before labels", "Date : 05/01/2026\nPériode du 01/10/2026 au 31/10/2026", false,
            Period { 10, 2026 } },
        { "only the first range counts", "du 31/11/2026 au 31/11/2026, puis du 01/09/2026 au 30/09/2026", false,
            none },
        { "invalid range falls to labels", "du 31/11/2026 au 31/11/2026\nDate : 05/03/2026", false,
            Period { 3, 2026 } },
        { "emission label folded", "Date d'émission : 15.03.26", false, Period { 3, 2026 } },
        { "typographic apostrophe", "Date d’émission : 15.03.26", false, Period { 3, 2026 } },
        { "swapped day and month", "Invoice date 12/13/2024", false, Period { 12, 2024 } },
        { "first alternation wins", "Facture du 01/02/2026\nDate d'émission : 15/03/2026", false,
            Period { 3, 2026 } },
        { "second alternation", "Date de facturation: 07-06-2025", false, Period { 6, 2025 } },
        { "invalid label date tries next alternation", "Émis le 31/02/2026, facture du 10/05/2026", false,
            Period { 5, 2026 } },
        { "only the first labelled match", "date: 31/02/2024 puis date: 10/05/2024", false, none },
        { "impossible day", "date: 31/02/2024", false, none },
        { "leap day", "date: 29/02/2024", false, Period { 2, 2024 } },
        { "no leap day", "date: 29/02/2023", false, none },
        { "last century", "Arrêté au 31/12/95", false, Period { 12, 1995 } },
        { "plain date", "Paris, le 13/05/2024", true, none },
        { "month name allowed", "Bulletin de paie Octobre 2025", true, Period { 10, 2025 } },
        { "month name not allowed", "Bulletin de paie Octobre 2025", false, none },
        { "month name folded", "FÉVRIER 2026", true, Period { 2, 2026 } },
        { "english month name", "Statement for March 2024", true, Period { 3, 2024 } },
        { "numeric steps first", "Juin 2025, date : 01/07/2025", true, Period { 7, 2025 } },
        { "year outside 20xx", "septembre 1999", true, none },
        { "year not ending at a boundary", "juin 20255", true, none },
        { "no-break space", "juin\u00A02025", true, none },
        { "several spaces", "juin   2025", true, Period { 6, 2025 } },
        { "empty", "", true, none },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(Periods::extract(c.text, c.allowMonthNames)), describe(c.expected));
    }
}

// The keyword is a gate: a well-labelled date in a Compte rendu is ignored. The flag concerns
// month names alone, so a labelled date is found with false as well.
TEST(DocumentPeriodExtractorDetect, NeedsAPeriodicDocument)
{
    EXPECT_EQ(describe(Periods::detect("Compte rendu\nDate : 05/03/2026", true)), "none");
    EXPECT_EQ(describe(Periods::detect("Facture\nDate : 05/03/2026", false)), "3/2026");
    EXPECT_EQ(describe(Periods::detect("Facture octobre 2026", false)), "none");
    EXPECT_EQ(describe(Periods::detect("Facture octobre 2026", true)), "10/2026");
    // The opening decides, the whole text is searched.
    EXPECT_EQ(describe(Periods::detect("Facture\n" + std::string(2000, 'x') + "\nDate : 05/03/2026", false)),
        "3/2026");
}

TEST(DocumentPeriodExtractorLocalizedDescription, FollowsTheLocale)
{
    struct Case {
        Period period;
        const char* locale;
        const char* expected;
    };
    // Language and digits follow the locale while the year stays Gregorian: ar-SA shows 2026 in
    // its own digits. Both fr-FR and fr_FR are accepted. A month outside 1 to 12 has no name, so
    // 13 and 0 come out as plain numbers before the year instead of failing.
    const Case cases[] {
        { { 10, 2026 }, "fr-FR", "octobre 2026" },
        { { 3, 2026 }, "fr", "mars 2026" },
        { { 10, 2026 }, "en-US", "October 2026" },
        { { 10, 2026 }, "de-DE", "Oktober 2026" },
        { { 1, 1990 }, "fr_FR", "janvier 1990" },
        { { 12, 2100 }, "en", "December 2100" },
        // Locales whose own calendar is not the Gregorian one still get its pattern: no era.
        { { 12, 2026 }, "ja_JP@calendar=japanese", "2026年12月" },
        { { 12, 2026 }, "ar-SA", "ديسمبر ٢٠٢٦" },
        { { 13, 2026 }, "fr-FR", "13/2026" },
        { { 0, 2026 }, "fr-FR", "0/2026" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Periods::localizedDescription(c.period, c.locale), c.expected);
    }
}

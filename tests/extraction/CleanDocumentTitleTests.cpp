/*
 * Checks the filter that tidies a title found inside a document: it returns the cleaned string
 * when that says something about the content, and nullopt for a placeholder, a file name or a
 * string with too few letters.
 */
#include "extraction/CleanDocumentTitle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumaro {
namespace {

TEST(CleanDocumentTitle, KeepsRealTitlesAndRefusesTheRest)
{
    // Accented letters count as letters: "Été" passes with three, while "AB 2024" fails with two.
    // The prefix must match in case and stand at the start, whereas placeholders and extensions
    // match in either case.
    const struct {
        const char* title;
        std::optional<std::string> expected;
    } cases[] = {
        { "Microsoft Word - Rapport annuel 2024", "Rapport annuel 2024" },
        { "Microsoft PowerPoint - Bilan", "Bilan" },
        { "microsoft word - Rapport annuel", "microsoft word - Rapport annuel" },
        { "Rapport Microsoft Word - annexe", "Rapport Microsoft Word - annexe" },
        { "  \n Contrat de location\t\n", "Contrat de location" },
        { "Sans Titre", std::nullopt },
        { "PAGE 1", std::nullopt },
        { "()", std::nullopt },
        { "Microsoft Excel - Untitled", std::nullopt },
        { "rapport.PDF", std::nullopt },
        { "Compte rendu.docx", std::nullopt },
        { "Notes.Pages", std::nullopt },
        { "index.htm", std::nullopt },
        { "Relevé pdf", "Relevé pdf" },
        { "AB 2024", std::nullopt },
        { "Été", "Été" },
        { "IMG_1234", std::nullopt },
        { "   ", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(cleanDocumentTitle(std::string(row.title)), row.expected);
    }
    EXPECT_EQ(cleanDocumentTitle(std::nullopt), std::nullopt);
}

TEST(CleanDocumentTitle, ThePrefixIsRemovedOnceAndNotTrimmedAgain)
{
    EXPECT_EQ(cleanDocumentTitle("Microsoft Word - Microsoft Word - Devis"), "Microsoft Word - Devis");
    // One space belongs to the removed prefix; the second stays, because trimming happens before
    // the removal.
    EXPECT_EQ(cleanDocumentTitle("Microsoft Word -  Devis"), " Devis");
}

} // namespace
} // namespace lumaro

/*
 * Checks how a PDF becomes a summary: the first page's text, the title, date, page count and
 * period, or recognised text when the page holds too little of its own. A document is described as
 * a PdfFixture, written into a temporary folder, and its path handed to summarize() or extract().
 * Error cases go through failure(), which turns a thrown SummarizerError into a value to compare.
 * The last two tests do without the fixture class and call the static sizing and rendering steps
 * directly, with 2200 as the length wanted for the longer side.
 */
#include "extraction/PDFSummarizer.h"
#include "extraction/SummarizerError.h"
#include "platform/FileDates.h"
#include "platform/PdfDocument.h"
#include "text/Dates.h"

#include "support/ExternalTool.h"
#include "support/PdfWriter.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace lumaro {
namespace {

using testing::PdfFixture;
using testing::PdfPage;

class PdfReader : public ::testing::Test {
protected:
    testing::TemporaryFolder folder;
    const PDFSummarizer reader { ImageSummarizer({ "fr-FR", "en-US" }) };

    // EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value. The
    // path comes back even if writing failed, and the failure is still recorded.
    std::filesystem::path pdf(const std::string& name, const PdfFixture& fixture)
    {
        const auto file = folder / name;
        EXPECT_TRUE(testing::writePdf(file, fixture));
        return file;
    }

    // No value means that the summary succeeded. An exception of another type is not caught here
    // and fails the test that caused it.
    std::optional<SummarizerError> failure(const std::filesystem::path& file) const
    {
        try {
            static_cast<void>(reader.summarize(file));
        } catch (const SummarizerError& error) {
            return error;
        }
        return std::nullopt;
    }
};

TEST_F(PdfReader, ReadsTheFirstPageAndTheDocumentInformation)
{
    PdfFixture fixture;
    // The expected lines show three rules at once: surrounding spaces are trimmed, the empty line
    // is dropped, and the second page counts towards pageCount without its text being read.
    fixture.pages = { PdfPage { .lines = { "  Rapport d'activite 2024  ", "", "Chiffre d'affaires en hausse" } },
        PdfPage { .lines = { "Deuxieme page jamais lue" } } };
    // The "Microsoft Word - " prefix is cut from the title and "Rapport annuel" is kept.
    fixture.title = "Microsoft Word - Rapport annuel";
    // 14:30 at one hour ahead of UTC is 13:30 UTC, the time expected below.
    fixture.creationDate = "D:20240305143000+01'00'";
    const auto summary = reader.summarize(pdf("rapport.pdf", fixture));
    EXPECT_EQ(summary.kind, ContentSummary::Kind::pdf);
    EXPECT_EQ(summary.lines, (std::vector<std::string> { "Rapport d'activite 2024", "Chiffre d'affaires en hausse" }));
    EXPECT_EQ(summary.documentTitle, "Rapport annuel");
    EXPECT_EQ(summary.pageCount, 2);
    EXPECT_FALSE(summary.textFromOCR);
    EXPECT_EQ(summary.date, text::makeDate(2024, 3, 5, "UTC", 13, 30, 0));
    EXPECT_TRUE(summary.labels.empty());
    // The first line contains the year 2024 but no month, and no period is made from it.
    EXPECT_FALSE(summary.period.has_value());
}

TEST_F(PdfReader, RefusesPlaceholderTitlesAndFallsBackToTheFileDate)
{
    PdfFixture fixture;
    fixture.pages = { PdfPage { .lines = { "Un texte assez long pour la page" } } };
    fixture.title = "Untitled";
    const auto file = pdf("sans-titre.pdf", fixture);
    const auto summary = reader.summarize(file);
    EXPECT_FALSE(summary.documentTitle.has_value());
    // Checked before the comparison, so that a summary without a date cannot pass by equalling an
    // equally missing file date.
    ASSERT_TRUE(summary.date.has_value());
    EXPECT_EQ(summary.date, FileDates::date(file));
}

TEST_F(PdfReader, ACreationDateOutsideTheClockRangeFallsBackToTheFileDate)
{
    // The years are 1012 and 3000. A 64-bit clock counting nanoseconds, as in libstdc++, covers
    // roughly 1677 to 2262, so there is one date on each side of it.
    for (const char* date : { "D:10120152571500+01'00'", "D:30000101000000Z" }) {
        SCOPED_TRACE(date);
        PdfFixture fixture;
        fixture.pages = { PdfPage { .lines = { "Un texte assez long pour la page" } } };
        fixture.creationDate = date;
        const auto file = pdf("hors-limites.pdf", fixture);
        EXPECT_EQ(reader.summarize(file).date, FileDates::date(file));
    }
}

TEST_F(PdfReader, AllowsMonthNamesForPeriods)
{
    PdfFixture fixture;
    // The month name and year stand on a line of their own, without a label, and still give month
    // 10 of 2024.
    fixture.pages = { PdfPage { .lines = { "Facture", "octobre 2024", "Montant total 150 euros" } } };
    EXPECT_EQ(reader.summarize(pdf("facture.pdf", fixture)).period, (DocumentPeriodExtractor::Period { 10, 2024 }));
}

TEST_F(PdfReader, RendersPagesBelowTheScanThreshold)
{
    // 19 and 20 characters that are not white space.
    PdfFixture nineteen;
    // "Quittance de loyer" has 9 + 2 + 5 = 16 characters without its spaces. "Pau" brings it to 19
    // and "Caen" to 20, so the page is rendered at 19 and no longer at 20.
    nineteen.pages = { PdfPage { .lines = { "Quittance de loyer", "Pau" } } };
    PdfFixture twenty;
    twenty.pages = { PdfPage { .lines = { "Quittance de loyer", "Caen" } } };

    const auto rendered = reader.extract(pdf("dix-neuf.pdf", nineteen));
    ASSERT_TRUE(rendered.firstPageImage.has_value());
    // These are the dimensions renderSize() gives for a page of 595 by 842 with 2200 as the longer
    // side.
    EXPECT_EQ(rendered.firstPageImage->width, 1555);
    EXPECT_EQ(rendered.firstPageImage->height, 2200);
    EXPECT_FALSE(reader.extract(pdf("vingt.pdf", twenty)).firstPageImage.has_value());

    // Both files written above are read again by name, this time through the whole path.
    // Recognised text is only searched for a word, since recognition may misread a letter; text
    // read from the page is compared exactly.
    const auto recognised = reader.summarize(folder / "dix-neuf.pdf");
    EXPECT_TRUE(recognised.textFromOCR);
    ASSERT_FALSE(recognised.lines.empty());
    EXPECT_NE(recognised.lines.front().find("Quittance"), std::string::npos) << ::testing::PrintToString(recognised.lines);

    const auto read = reader.summarize(folder / "vingt.pdf");
    EXPECT_FALSE(read.textFromOCR);
    EXPECT_EQ(read.lines, (std::vector<std::string> { "Quittance de loyer", "Caen" }));
}

TEST_F(PdfReader, RecognisesAScannedPage)
{
    const auto scan = folder / "scan.jpg";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "1240x1754", "xc:white", "-font", "DejaVu-Sans",
        "-pointsize", "40", "-fill", "black", "-annotate", "+100+200", "Attestation de domicile", "-annotate", "+100+300",
        "Fait a Lyon le 5 mars", "-quality", "90", scan.string() }));
    PdfFixture fixture;
    // The page consists of the picture alone, so it has no characters of its own and falls below
    // the scan threshold. The two dimensions must match the size of the JPEG made above.
    fixture.pages = { PdfPage { .jpeg = scan, .jpegWidth = 1240, .jpegHeight = 1754 } };
    const auto summary = reader.summarize(pdf("scan.pdf", fixture));
    EXPECT_TRUE(summary.textFromOCR);
    ASSERT_GE(summary.lines.size(), 2u);
    EXPECT_NE(summary.lines[0].find("Attestation"), std::string::npos);
    EXPECT_NE(summary.lines[1].find("Lyon"), std::string::npos);

    PdfFixture blank;
    // A page with nothing on it also takes the recognition path. textFromOCR is then true although
    // no line was found, and this counts as a valid summary, not an error.
    blank.pages = { PdfPage {} };
    const auto empty = reader.summarize(pdf("vide.pdf", blank));
    EXPECT_TRUE(empty.textFromOCR);
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_EQ(empty.pageCount, 1);
}

TEST_F(PdfReader, FailsOnLockedAndDamagedFiles)
{
    PdfFixture locked;
    locked.pages = { PdfPage { .lines = { "Confidentiel" } } };
    locked.encrypted = true;
    const auto secret = pdf("secret.pdf", locked);
    // The comparison covers the path as well as the kind of error, so the error must name the file
    // that was asked for.
    EXPECT_EQ(failure(secret), SummarizerError::locked(secret));

    const auto garbage = folder / "faux.pdf";
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the reader opens the file.
    std::ofstream(garbage) << "%PDF-1.4\nceci n'est pas un document";
    EXPECT_EQ(failure(garbage), SummarizerError::unreadable(garbage));
    const auto empty = folder / "vide.pdf";
    // The braces matter: with parentheses this line would declare a variable called empty instead
    // of creating the file.
    std::ofstream { empty };
    EXPECT_EQ(failure(empty), SummarizerError::unreadable(empty));
    EXPECT_EQ(failure(folder / "absent.pdf"), SummarizerError::unreadable(folder / "absent.pdf"));
}

TEST_F(PdfReader, ADocumentWithoutPagesIsNoError)
{
    // Unlike a blank page, a document with no page at all leaves nothing to recognise, so
    // textFromOCR stays false.
    const auto summary = reader.summarize(pdf("sans-pages.pdf", PdfFixture {}));
    EXPECT_TRUE(summary.lines.empty());
    EXPECT_EQ(summary.pageCount, 0);
    EXPECT_FALSE(summary.textFromOCR);
}

// The longer side is scaled to 2200 and the other follows: 595 * 2200 / 842 = 1554.6, rounded to
// 1555. A quarter turn in either direction swaps the two results, a half turn does not, and a side
// of zero or less gives no size.
TEST(PdfRenderSize, LongerSideBecomesTheWantedSize)
{
    const struct {
        double width;
        double height;
        int rotation;
        std::optional<std::pair<int, int>> size;
    } cases[] = {
        { 595, 842, 0, std::pair { 1555, 2200 } },
        { 595, 842, 90, std::pair { 2200, 1555 } },
        { 595, 842, -90, std::pair { 2200, 1555 } },
        { 595, 842, 180, std::pair { 1555, 2200 } },
        { 100, 50, 0, std::pair { 2200, 1100 } },
        { 100, 50, 270, std::pair { 1100, 2200 } },
        { 0, 842, 0, std::nullopt },
        { 595, -1, 0, std::nullopt },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " rotated " + std::to_string(row.rotation));
        EXPECT_EQ(PDFSummarizer::renderSize(row.width, row.height, row.rotation, 2200), row.size);
    }
}

// A page of 100 by 50 turned by 90 degrees stands upright as 50 by 100, and 22 times that is 1100
// by 2200.
TEST(PdfRenderPage, TurnsRotatedPagesAndPaintsOnWhite)
{
    const testing::TemporaryFolder folder;
    PdfFixture fixture;
    fixture.pages = { PdfPage { .width = 100, .height = 50, .rotate = 90 } };
    ASSERT_TRUE(testing::writePdf(folder / "tourne.pdf", fixture));
    std::ifstream in(folder / "tourne.pdf", std::ios::binary);
    // The document is opened from its bytes, not from a path. The empty braces are the
    // end-of-stream iterator, so the whole file is read.
    const auto document = PdfDocument::open(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(document);
    const auto page = PDFSummarizer::renderPage(*document, 0, 2200);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->width, 1100);
    EXPECT_EQ(page->height, 2200);
    // The page draws nothing, so each byte comes from the background and would differ from 0xff if
    // white had not been painted first.
    EXPECT_TRUE(std::all_of(page->pixels.begin(), page->pixels.end(), [](std::uint8_t value) { return value == 0xff; }));
    // The document has a single page, so index 1 is past the end and gives no picture instead of
    // an error.
    EXPECT_FALSE(PDFSummarizer::renderPage(*document, 1, 2200).has_value());
}

} // namespace
} // namespace lumaro

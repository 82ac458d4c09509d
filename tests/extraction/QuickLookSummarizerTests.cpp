/*
 * Checks where QuickLookSummarizer takes its text from and when it gives up. Office text of more
 * than 20 characters is used directly; shorter text yields to text recognised in a preview, and is
 * kept if there is none. An EPUB's own text needs more than 40 visible characters to win over its
 * cover. The fixture class writes small packages into a scratch folder under names whose extension
 * decides the type, and the tests compare the summary or, through errorOf(), the error. Titles,
 * formats and the size limit have tests of their own.
 */
#include "extraction/QuickLookSummarizer.h"

#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "support/ExternalTool.h"
#include "support/FileTestHelpers.h"
#include "support/ImageFixtures.h"
#include "support/LegacyWordWriter.h"
#include "support/OfficeFixtures.h"
#include "support/PackageFixtures.h"
#include "support/ThumbnailerFixtures.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumaro {
namespace {

using Kind = ContentSummary::Kind;
using testing::contentOf;
using testing::slideParagraph;

// Looks for a substring in any of the lines. Recognised text may be split or partly misread, so
// tests on it search for one distinctive word and do not compare whole lines.
bool containsWord(const std::vector<std::string>& lines, const std::string& word)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(word) != std::string::npos; });
}

// Also checks that the error names the file asked for. If nothing is thrown, the failure is
// recorded and a value must still be returned; unsupportedType is chosen for that, a case none of
// these tests expects.
SummarizerError::Case errorOf(const QuickLookSummarizer& reader, const std::filesystem::path& file)
{
    try {
        (void)reader.summarize(file);
    } catch (const SummarizerError& error) {
        EXPECT_EQ(error.file(), file);
        return error.errorCase();
    }
    ADD_FAILURE() << "no error for " << file;
    return SummarizerError::Case::unsupportedType;
}

class QuickLookSummarizerTest : public ::testing::Test {
protected:
    // A picture of text, as a package's preview.
    std::string textPicture(const std::vector<std::string>& lines, const std::string& format = "jpg")
    {
        // Calls with the same format overwrite the same scratch file. That does no harm, because
        // the bytes are read back into a string before the next call.
        const auto file = data.scratch() / ("texte." + format);
        EXPECT_TRUE(testing::writeTextPicture(file, lines));
        return contentOf(file);
    }
    // The name matters as much as the content, since its extension decides which kind of document
    // the reader expects. A name used twice in a test replaces the earlier file.
    std::filesystem::path write(const testing::ZipWriter& zip, const std::string& name)
    {
        const auto file = data.scratch() / name;
        zip.write(file);
        return file;
    }
    // Returns the archive before it is written, so a test can still add a preview or properties to
    // it.
    static testing::ZipWriter presentation(const std::string& slideText)
    {
        testing::ZipWriter zip;
        zip.add("ppt/slides/slide1.xml", testing::slideXml(slideParagraph(slideText)));
        return zip;
    }

    testing::TestDataFolders data; // no thumbnailer of the machine is ever run
    QuickLookSummarizer reader { ImageSummarizer({ "fr-FR", "en-US" }) };
};

TEST_F(QuickLookSummarizerTest, EnoughOfficeTextIsUsedWithoutAThumbnail)
{
    testing::ZipWriter zip;
    zip.add("xl/workbook.xml", R"(<workbook><sheets><sheet name="Budget"/></sheets></workbook>)");
    // The expected lines list the sheet names before the shared strings, in the order in which
    // each part holds them.
    zip.add("xl/sharedStrings.xml", "<sst><si><t>Loyer du bureau</t></si><si><t>Assurance annuelle</t></si></sst>");
    zip.add("docProps/core.xml", testing::corePropertiesXml("<dc:title>Feuille 3</dc:title>", "2025-02-03T08:00:00Z"));
    // A preview that would be recognised if it were asked for.
    zip.add("docProps/thumbnail.jpeg", textPicture({ "Texte de la vignette" }), 0);
    const auto summary = reader.summarize(write(zip, "budget.xlsx"));
    EXPECT_EQ(summary.kind, Kind::spreadsheet);
    EXPECT_EQ(summary.formatName, "Excel");
    EXPECT_EQ(summary.lines, (std::vector<std::string> { "Budget", "Loyer du bureau", "Assurance annuelle" }));
    EXPECT_FALSE(summary.textFromOCR);
    EXPECT_FALSE(summary.documentTitle); // a default sheet name
    ASSERT_TRUE(summary.date);
    // The "Z" in the properties means UTC, so 08:00 is added to the day without any shift.
    EXPECT_EQ(*summary.date, std::chrono::sys_days(std::chrono::year(2025) / 2 / 3) + std::chrono::hours(8));
}

TEST_F(QuickLookSummarizerTest, ShortOfficeTextGivesWayToTheRecognisedThumbnail)
{
    const std::string picture = textPicture({ "Rapport trimestriel", "Ventes du printemps" });
    // The limit counts characters, spaces included, and not bytes. "Vingt caractères ici" has 5 +
    // 1 + 10 + 1 + 3 = 20 characters but 21 bytes in UTF-8, so a byte count would wrongly keep its
    // text. "Vingt et un caractère" has 21 characters and is enough.
    const struct {
        const char* label;
        std::string slide;
        bool recognised;
    } cases[] = {
        { "20 characters, one of them two bytes", "Vingt caractères ici", true },
        { "21 characters", "Vingt et un caractère", false },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        auto zip = presentation(row.slide);
        zip.add("docProps/thumbnail.jpeg", picture, 0);
        zip.add("docProps/core.xml", testing::corePropertiesXml("<dc:title>Revue des ventes</dc:title>"));
        zip.add("docProps/app.xml", testing::appPropertiesXml("Slides", 4));
        const auto summary = reader.summarize(write(zip, "revue.pptx"));
        EXPECT_EQ(summary.kind, Kind::presentation);
        EXPECT_EQ(summary.formatName, "PowerPoint");
        // Title and page count come from the property parts and stay the same whichever text is
        // chosen.
        EXPECT_EQ(summary.documentTitle, "Revue des ventes");
        EXPECT_EQ(summary.pageCount, 4);
        EXPECT_EQ(summary.textFromOCR, row.recognised);
        if (row.recognised) {
            // The recognised text replaces the slide text and is not added to it, hence the check
            // that "Vingt" is gone.
            EXPECT_TRUE(containsWord(summary.lines, "trimestriel"));
            EXPECT_FALSE(containsWord(summary.lines, "Vingt"));
        } else {
            EXPECT_EQ(summary.lines, (std::vector<std::string> { row.slide }));
        }
    }
}

TEST_F(QuickLookSummarizerTest, ShortOfficeTextIsKeptWhenNoThumbnailOrDeclaredTextExists)
{
    // The package has no preview and no thumbnailer is installed, so the 5 characters of "Titre"
    // are better than an error.
    const auto summary = reader.summarize(write(presentation("Titre"), "court.pptx"));
    EXPECT_EQ(summary.lines, (std::vector<std::string> { "Titre" }));
    EXPECT_FALSE(summary.textFromOCR);
}

TEST_F(QuickLookSummarizerTest, ThumbnailOnlyPackagesOfIWork)
{
    const struct {
        const char* name;
        const char* preview;
        Kind kind;
        const char* format;
    } cases[] = {
        { "conference.key", "preview.jpg", Kind::presentation, "Keynote" },
        { "lettre.pages", "QuickLook/Thumbnail.jpg", Kind::document, "Pages" },
        { "comptes.numbers", "preview.jpg", Kind::spreadsheet, "Numbers" },
    };
    // Recognition is costly: one package shows it, the others that their preview is found.
    const std::string picture = textPicture({ "Assemblée générale annuelle" });
    // A picture without text still counts as a preview. The two packages that carry it give a
    // summary with no recognised text instead of failing.
    const std::string blank = textPicture({});
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const bool recognised = row.kind == Kind::presentation;
        testing::ZipWriter zip;
        // This part gives the package some content besides its preview, but no text that the
        // reader could use.
        zip.add("Index/Document.iwa", std::string(64, '\x01'), 0);
        zip.add(row.preview, recognised ? picture : blank, 0);
        // Succeeds only through its preview: nothing else is readable.
        const auto summary = reader.summarize(write(zip, row.name));
        EXPECT_EQ(summary.kind, row.kind);
        EXPECT_EQ(summary.formatName, row.format);
        // textFromOCR follows the result here: it stays false when the preview was found but no
        // text was recognised in it.
        EXPECT_EQ(summary.textFromOCR, recognised);
        EXPECT_EQ(containsWord(summary.lines, "annuelle"), recognised);
        EXPECT_FALSE(summary.documentTitle);
        EXPECT_TRUE(summary.date); // the file's own date
    }
}

TEST_F(QuickLookSummarizerTest, AnEpubBookGivesItsTitleAndCoverOrItsText)
{
    testing::EpubBook book;
    book.title = "Voyage au centre de la Terre";
    // PNG is used for the cover where the other packages carry JPEG previews.
    book.cover = textPicture({ "Jules Verne", "Voyage au centre" }, "png");
    const auto cover = reader.summarize(write(testing::epubArchive(book), "verne.epub"));
    EXPECT_EQ(cover.kind, Kind::ebook);
    EXPECT_EQ(cover.formatName, "EPUB");
    EXPECT_EQ(cover.documentTitle, "Voyage au centre de la Terre");
    EXPECT_TRUE(cover.textFromOCR);
    EXPECT_TRUE(containsWord(cover.lines, "Verne"));

    // Text of more than 40 visible characters wins over the recognised cover.
    book.epub2Cover = true;
    // The tags are removed and each paragraph becomes a line of its own, as the first and last
    // lines below show.
    book.chapters = { "<p>Le 24 mai 1863, un dimanche, mon oncle, le professeur Lidenbrock,</p>\n<p>revint précipitamment.</p>" };
    const auto text = reader.summarize(write(testing::epubArchive(book), "verne2.epub"));
    EXPECT_FALSE(text.textFromOCR);
    ASSERT_FALSE(text.lines.empty());
    EXPECT_EQ(text.lines.front(), "Le 24 mai 1863, un dimanche, mon oncle, le professeur Lidenbrock,");
    EXPECT_EQ(text.lines.back(), "revint précipitamment.");
}

TEST_F(QuickLookSummarizerTest, DeclaredTextNeedsMoreThanFortyVisibleCharacters)
{
    // White space is not counted: "Quarante caractères visibles" has 8 + 10 + 8 = 26 characters
    // and "dans ce texte-là" has 4 + 2 + 8 = 14, which makes 40. The "!" makes 41, the first
    // length that is used.
    const struct {
        const char* label;
        std::string text;
        bool used;
    } cases[] = {
        { "40 visible characters", "Quarante caractères visibles\n   dans ce texte-là", false },
        { "41 visible characters", "Quarante caractères visibles\n   dans ce texte-là !", true },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        testing::EpubBook book;
        book.title = "Recueil de nouvelles";
        book.chapters = { row.text };
        const auto summary = reader.summarize(write(testing::epubArchive(book), "recueil.epub"));
        EXPECT_EQ(summary.documentTitle, "Recueil de nouvelles");
        // Text that is too short is left out completely, yet the title alone is enough for a
        // summary. When the text is used, the line break is kept and the indentation of the second
        // line is trimmed.
        if (row.used)
            EXPECT_EQ(summary.lines, (std::vector<std::string> { "Quarante caractères visibles", "dans ce texte-là !" }));
        else
            EXPECT_TRUE(summary.lines.empty());
    }
}

TEST_F(QuickLookSummarizerTest, LegacyOfficeFilesGiveTheirSummaryInformation)
{
    // File times of this format count steps of 100 nanoseconds from 1601. The first term is the
    // distance from there to 1970, and the second is a Unix time in seconds multiplied by ten
    // million. The same Unix time is expected back as the date.
    const std::uint64_t ticks = 116444736000000000ULL + 1588561321ULL * 10000000ULL;
    const auto file = data.scratch() / "stock.xls";
    testing::writeFile(file, testing::compoundFile({ { u"\u0005SummaryInformation",
        testing::summaryInformation(1252, "Inventaire du stock", ticks, 2) } }));
    const auto summary = reader.summarize(file);
    EXPECT_EQ(summary.kind, Kind::spreadsheet);
    EXPECT_EQ(summary.formatName, "Excel");
    EXPECT_EQ(summary.documentTitle, "Inventaire du stock");
    EXPECT_EQ(summary.pageCount, 2);
    // The file holds no cell text, so the title, date and page count carry this summary.
    EXPECT_TRUE(summary.lines.empty());
    EXPECT_EQ(summary.date, std::chrono::system_clock::time_point(std::chrono::seconds(1588561321)));

    // An empty title with zero for both the date and the page count leaves nothing to show, and
    // that is an error, not an empty summary.
    const auto empty = data.scratch() / "vide.ppt";
    testing::writeFile(empty, testing::compoundFile({ { u"\u0005SummaryInformation", testing::summaryInformation(1252, "", 0, 0) } }));
    EXPECT_EQ(errorOf(reader, empty), SummarizerError::Case::unreadable);
}

TEST_F(QuickLookSummarizerTest, OpenDocumentSpreadsheetsAndPresentations)
{
    // Both rows share the format name "OpenDocument", so the kind is what distinguishes a
    // spreadsheet from a presentation.
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        { "tableau.ods", Kind::spreadsheet },
        { "expose.odp", Kind::presentation },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        testing::ZipWriter zip;
        zip.add("content.xml", testing::openDocumentContentXml("<text:p>Inventaire du matériel informatique</text:p>"));
        zip.add("meta.xml", testing::openDocumentMetaXml("<dc:title>Inventaire 2025</dc:title>"));
        const auto summary = reader.summarize(write(zip, row.name));
        EXPECT_EQ(summary.kind, row.kind);
        EXPECT_EQ(summary.formatName, "OpenDocument");
        EXPECT_EQ(summary.lines, (std::vector<std::string> { "Inventaire du matériel informatique" }));
        EXPECT_EQ(summary.documentTitle, "Inventaire 2025");
    }
}

TEST(QuickLookSummarizerTitles, PlaceholderAndFileNameTitlesAreRejected)
{
    // The accented capital tests the comparison with the file name: "budget équipe" must match
    // "Budget Équipe" regardless of case, beyond ASCII as well, and without the extension.
    const std::filesystem::path file = "/dossier/Budget Équipe.pptx";
    // A placeholder has to make up the whole title, apart from a number with or without a space,
    // as in "Feuille 3" and "Slide12". "Feuille de route 2025" starts with the same word and ends
    // in a number, yet is kept. Usable titles come back trimmed.
    const struct {
        std::optional<std::string_view> title;
        std::optional<std::string> usable;
    } cases[] = {
        { "Feuille 3", std::nullopt },
        { "Slide12", std::nullopt },
        { "Présentation PowerPoint", std::nullopt },
        { "sheet 1", std::nullopt },
        { "page", std::nullopt },
        { "Diapositive 1", std::nullopt },
        { "budget équipe", std::nullopt },
        { "Microsoft PowerPoint - Classeur", std::nullopt },
        { std::nullopt, std::nullopt },
        { "  Bilan de l'équipe commerciale  ", "Bilan de l'équipe commerciale" },
        { "Feuille de route 2025", "Feuille de route 2025" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.title.value_or("(none)"));
        EXPECT_EQ(QuickLookSummarizer::usableTitle(row.title, file), row.usable);
    }
}

TEST(QuickLookSummarizerFormats, FollowTheTypeTable)
{
    // The last three rows are types this reader does not take: they fall back to a plain document
    // without a format name, and canHandle() refuses them.
    const struct {
        const char* name;
        Kind kind;
        std::optional<std::string> format;
        bool handled;
    } cases[] = {
        { "a.xlsx", Kind::spreadsheet, "Excel", true },
        { "a.xls", Kind::spreadsheet, "Excel", true },
        { "a.pptx", Kind::presentation, "PowerPoint", true },
        { "a.ppt", Kind::presentation, "PowerPoint", true },
        { "a.key", Kind::presentation, "Keynote", true },
        { "a.pages", Kind::document, "Pages", true },
        { "a.numbers", Kind::spreadsheet, "Numbers", true },
        { "a.epub", Kind::ebook, "EPUB", true },
        { "a.ods", Kind::spreadsheet, "OpenDocument", true },
        { "a.odp", Kind::presentation, "OpenDocument", true },
        { "a.docx", Kind::document, std::nullopt, false },
        { "a.zip", Kind::document, std::nullopt, false },
        { "sans-extension", Kind::document, std::nullopt, false },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // format() works from the content type and canHandle() from the name. Testing both on the
        // same row keeps the two answers in step.
        const auto [kind, format] = QuickLookSummarizer::format(Summarizer::contentType(row.name));
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(format, row.format);
        EXPECT_EQ(QuickLookSummarizer::canHandle(row.name), row.handled);
    }
    // Pins the number of placeholder titles, so an entry added to or dropped from the list has to
    // be matched here.
    EXPECT_EQ(QuickLookSummarizer::placeholderTitles().size(), 20u);
}

TEST_F(QuickLookSummarizerTest, FilesOverTheSizeLimitAreRefusedUnread)
{
    const auto sparse = data.scratch() / "enorme.xlsx";
    {
        // Creates the empty file, and the block closes the stream before the size is changed.
        std::ofstream out(sparse, std::ios::binary);
    }
    // One byte over 200 MiB (200 * 1024 * 1024 = 209715200). Extending the file this way avoids
    // writing that much data.
    std::filesystem::resize_file(sparse, 209715200 + 1);
    EXPECT_EQ(errorOf(reader, sparse), SummarizerError::Case::unreadable);

    const auto file = write(presentation("Une présentation assez longue pour suffire"), "limite.pptx");
    // A copy is changed, so the fixture's own reader keeps its limit.
    QuickLookSummarizer bounded = reader;
    // The limit is inclusive: a file of exactly this size is read, and with the limit one byte
    // lower the same file is refused.
    bounded.maxFileSize = static_cast<std::int64_t>(std::filesystem::file_size(file));
    EXPECT_FALSE(bounded.summarize(file).lines.empty());
    bounded.maxFileSize -= 1;
    EXPECT_EQ(errorOf(bounded, file), SummarizerError::Case::unreadable);
}

TEST_F(QuickLookSummarizerTest, NothingFoundIsUnreadable)
{
    const auto garbage = data.scratch() / "casse.pptx";
    testing::writeFile(garbage, "ceci n'est pas une archive");
    EXPECT_EQ(errorOf(reader, garbage), SummarizerError::Case::unreadable);
    // A directory with an Office extension and a missing file must end in the same error as
    // damaged content. Any other exception would pass through errorOf() uncaught and fail the
    // test.
    const auto folder = data.scratch() / "dossier.xlsx";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(errorOf(reader, folder), SummarizerError::Case::unreadable);
    EXPECT_EQ(errorOf(reader, data.scratch() / "absent.xlsx"), SummarizerError::Case::unreadable);
}

TEST_F(QuickLookSummarizerTest, AThumbnailThatComesTooLateCountsAsNone)
{
    const auto png = data.scratch() / "vignette.png";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "40x40", "xc:gray", png.string() }));
    // The script would deliver a valid picture, but only after 30 seconds, a hundred times the
    // deadline set below.
    data.installThumbnailer(data.system(), "lent",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation;", "%i %o",
        "sleep 30\ncp '" + png.string() + "' \"$2\"");
    QuickLookSummarizer quick = reader;
    quick.timeout = std::chrono::milliseconds(300);
    auto zip = presentation("Titre");
    // The title shows that a missed deadline costs only the preview: the text and properties
    // already found still make a summary.
    zip.add("docProps/core.xml", testing::corePropertiesXml("<dc:title>Plan de formation</dc:title>"));
    const auto summary = quick.summarize(write(zip, "formation.pptx"));
    EXPECT_FALSE(summary.textFromOCR);
    EXPECT_EQ(summary.lines, (std::vector<std::string> { "Titre" }));
    EXPECT_EQ(summary.documentTitle, "Plan de formation");

    // Without title or text, a late thumbnail leaves nothing at all.
    EXPECT_EQ(errorOf(quick, write(testing::ZipWriter().add("ppt/slides/slide1.xml", testing::slideXml("")), "vide.pptx")),
        SummarizerError::Case::unreadable);
}

TEST_F(QuickLookSummarizerTest, APeriodicDocumentGetsItsPeriodWithMonthNames)
{
    testing::ZipWriter zip;
    zip.add("xl/workbook.xml", R"(<workbook><sheets><sheet name="Bulletin de salaire"/></sheets></workbook>)");
    // The label, the month name and the year share one cell, and "mars" is turned into month 3.
    zip.add("xl/sharedStrings.xml", "<sst><si><t>Période : mars 2025</t></si><si><t>Salaire net à payer</t></si></sst>");
    const auto summary = reader.summarize(write(zip, "paie.xlsx"));
    // Ends the test when there is no period, since the next two lines read through the optional.
    ASSERT_TRUE(summary.period);
    EXPECT_EQ(summary.period->month, 3);
    EXPECT_EQ(summary.period->year, 2025);
}

} // namespace
} // namespace lumaro

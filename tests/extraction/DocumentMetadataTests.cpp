/*
 * Writes small Office, OpenDocument, EPUB and legacy compound files to a temporary folder and
 * compares what DocumentMetadata::read finds in them with known values. Each result field is
 * optional on its own, so a missing or damaged source shows up as an empty field and not as an
 * exception. Only the EPUB cases expect body text. The last test calls EpubPackage::resolve
 * directly, without a file.
 */
#include "extraction/DocumentMetadata.h"

#include "extraction/EpubPackage.h"
#include "support/LegacyWordWriter.h"
#include "support/OfficeFixtures.h"
#include "support/PackageFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using Clock = std::chrono::system_clock;

// Counting from sys_days keeps the result in UTC, so the expected dates don't depend on the time
// zone of the machine. The parts are not range-checked.
Clock::time_point utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute) + seconds(second);
}

class DocumentMetadataTest : public ::testing::Test {
protected:
    // The archive has to be on disk before the static read is called, since that takes only a
    // path. GoogleTest builds a new fixture for each test, so names can repeat between tests.
    DocumentMetadata read(const testing::ZipWriter& zip, const std::string& name)
    {
        zip.write(folder / name);
        return DocumentMetadata::read(folder / name);
    }
    testing::TemporaryFolder folder;
};

TEST_F(DocumentMetadataTest, ReadsOfficeOpenXmlCoreAndAppProperties)
{
    testing::ZipWriter zip;
    zip.add("docProps/core.xml", testing::corePropertiesXml("<dc:title> Budget 2025 </dc:title>", "2025-01-15T09:30:00Z"));
    zip.add("docProps/app.xml", testing::appPropertiesXml("Slides", 12));
    const auto metadata = read(zip, "budget.pptx");
    EXPECT_EQ(metadata.title, "Budget 2025");
    // A presentation has no pages, so its slide count from app.xml fills pageCount.
    EXPECT_EQ(metadata.pageCount, 12);
    EXPECT_EQ(metadata.creationDate, utc(2025, 1, 15, 9, 30));
    EXPECT_FALSE(metadata.textContent);
}

TEST_F(DocumentMetadataTest, ReadsOpenDocumentMeta)
{
    testing::ZipWriter zip;
    zip.add("mimetype", "application/vnd.oasis.opendocument.presentation", 0);
    std::string meta = testing::openDocumentMetaXml("<dc:title>Séminaire</dc:title>", "2024-06-01T14:00:00.5Z");
    // Inserting before the closing tag puts the statistics inside office:meta. If the fixture lost
    // that tag, find would return npos and insert would throw.
    meta.insert(meta.find("</office:meta>"), R"(<meta:document-statistic meta:page-count="7" meta:object-count="3"/>)");
    zip.add("meta.xml", meta);
    const auto metadata = read(zip, "seminaire.odp");
    EXPECT_EQ(metadata.title, "Séminaire");
    EXPECT_EQ(metadata.pageCount, 7);
    // The half second in "14:00:00.5Z" is dropped, so the comparison is with 14:00:00 exactly.
    EXPECT_EQ(metadata.creationDate, utc(2024, 6, 1, 14));
}

TEST_F(DocumentMetadataTest, ReadsAnEpubPackageAndItsFirstChapters)
{
    testing::EpubBook book;
    book.title = "Le Tour du monde";
    book.date = "1873-01-30";
    book.chapters = { "<h1>Chapitre premier</h1><p>Phileas Fogg habitait Savile Row.</p>", "<p>Passepartout arriva.</p>" };
    const auto metadata = read(testing::epubArchive(book), "livre.epub");
    EXPECT_EQ(metadata.title, "Le Tour du monde");
    // A date without a time reads as midnight UTC.
    EXPECT_EQ(metadata.creationDate, utc(1873, 1, 30));
    EXPECT_FALSE(metadata.pageCount);
    ASSERT_TRUE(metadata.textContent);
    EXPECT_NE(metadata.textContent->find("Phileas Fogg habitait Savile Row."), std::string::npos);
    EXPECT_NE(metadata.textContent->find("Passepartout"), std::string::npos);
    // The page's head is no part of the book's text.
    EXPECT_EQ(metadata.textContent->find("Titre de page"), std::string::npos);
}

TEST_F(DocumentMetadataTest, CapsTheTextOfALongBook)
{
    testing::EpubBook book;
    const std::string paragraph = "<p>" + std::string(1000, 'a') + "é</p>\n";
    std::string chapter;
    for (int index = 0; index < 40; ++index)
        chapter += paragraph;
    // The chapters hold 3 * 40 * 1002 = 120,240 bytes of text, since each "é" takes two bytes.
    // That must exceed the cap for the lower bound below to hold.
    book.chapters = { chapter, chapter, chapter };
    const auto metadata = read(testing::epubArchive(book), "long.epub");
    ASSERT_TRUE(metadata.textContent);
    EXPECT_LE(metadata.textContent->size(), DocumentMetadata::maxTextBytes);
    // The few bytes of slack let the cut fall before a two-byte "é" instead of through it.
    EXPECT_GT(metadata.textContent->size(), DocumentMetadata::maxTextBytes - 8);
}

TEST_F(DocumentMetadataTest, ReadsTheSummaryInformationOfLegacyOfficeFiles)
{
    // 2020-05-04 03:02:01 UTC in FILETIME ticks.
    const std::uint64_t ticks = 116444736000000000ULL + 1588561321ULL * 10000000ULL;
    const struct {
        const char* label;
        std::uint16_t codePage;
        std::string title;
        std::optional<std::string> expected;
    } cases[] = {
        { "Windows-1252", 1252, "Comptes d\xE9taill\xE9s \x80", "Comptes détaillés €" },
        { "UTF-8", 65001, "Comptes détaillés", "Comptes détaillés" },
        { "an unknown code page", 932, "abc", std::nullopt },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        const auto file = folder / "ancien.xls";
        // The stream name starts with the control character U+0005, which is part of the name in
        // the compound file.
        testing::writeFile(file, testing::compoundFile({ { u"\u0005SummaryInformation",
            testing::summaryInformation(row.codePage, row.title, ticks, 3) } }));
        const auto metadata = DocumentMetadata::read(file);
        // The code page decides how the title bytes are read: under 1252, 0xE9 is "é" and 0x80 is
        // "€". With an unsupported page only the title is lost; the numeric page count and date
        // still come through.
        EXPECT_EQ(metadata.title, row.expected);
        EXPECT_EQ(metadata.pageCount, 3);
        // The ticks are 1588561321 Unix seconds times ten million, plus the distance from 1601 to
        // 1970, so the reader must undo both steps to reach this time.
        EXPECT_EQ(metadata.creationDate, utc(2020, 5, 4, 3, 2, 1));
        EXPECT_FALSE(metadata.textContent);
    }
    // A damaged property set gives nothing rather than a wrong value.
    std::string damaged = testing::summaryInformation(1252, "Titre", ticks, 3);
    damaged.resize(damaged.size() - 12);
    testing::writeFile(folder / "casse.ppt", testing::compoundFile({ { u"\u0005SummaryInformation", damaged } }));
    const auto broken = DocumentMetadata::read(folder / "casse.ppt");
    // Only the page count is asserted for the shortened set; the test promises nothing about its
    // title or date.
    EXPECT_FALSE(broken.pageCount);
}

TEST_F(DocumentMetadataTest, AnythingElseGivesNothing)
{
    // The eight bytes are the compound file signature, so the file looks right at the start but
    // has only zeros where its structure should be.
    testing::writeFile(folder / "ancien.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
    testing::writeFile(folder / "vide.xlsx", "");
    testing::ZipWriter zip;
    // The XML breaks off inside the title. The partial "coupé" must not be returned as if it were
    // complete.
    zip.add("docProps/core.xml", "<cp:coreProperties><dc:title>coupé");
    zip.write(folder / "casse.xlsx");
    for (const char* name : { "ancien.xls", "vide.xlsx", "casse.xlsx", "absent.xlsx" }) {
        SCOPED_TRACE(name);
        const auto metadata = DocumentMetadata::read(folder / name);
        EXPECT_FALSE(metadata.title);
        EXPECT_FALSE(metadata.pageCount);
        EXPECT_FALSE(metadata.creationDate);
        EXPECT_FALSE(metadata.textContent);
    }
}

TEST(EpubPackagePaths, ResolveInsideTheArchiveOnly)
{
    // A path is taken relative to the folder of the base file, so one ".." from OEBPS reaches the
    // archive root and a second would leave it, which gives nullopt. Fragments are cut off and %20
    // becomes a space before the entry name is returned.
    const struct {
        const char* base;
        const char* relative;
        std::optional<std::string> entry;
    } cases[] = {
        { "OEBPS/content.opf", "text/ch1.xhtml", "OEBPS/text/ch1.xhtml" },
        { "OEBPS/content.opf", "../images/c.png", "images/c.png" },
        { "OEBPS/content.opf", "./a%20b.xhtml#part", "OEBPS/a b.xhtml" },
        { "content.opf", "ch.xhtml", "ch.xhtml" },
        { "OEBPS/content.opf", "../../etc/passwd", std::nullopt },
        { "OEBPS/content.opf", "/etc/passwd", std::nullopt },
        { "OEBPS/content.opf", "http://example.com/a.png", std::nullopt },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.relative);
        EXPECT_EQ(EpubPackage::resolve(row.base, row.relative), row.entry);
    }
}

} // namespace
} // namespace lumaro

/*
 * Builds small archives in a temporary folder, reads them back through DocumentMetadata::read and
 * compares title, page count, creation date and text with what went in. The fixture's read helper
 * writes the archive and then opens it by path, so each check covers the whole way from file to
 * fields. Dates and the path rules of EpubPackage are also tested alone, on plain strings. A field
 * that has no value is an empty optional, and that is also how unreadable input must show.
 */
#include "platform/DocumentMetadata.h"

#include "platform/EpubPackage.h"
#include "support/OfficeFixtures.h"
#include "support/PackageFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using Clock = std::chrono::system_clock;

// Adds the time of day to a whole day, with no time zone involved, so expected values are UTC
// whatever the machine's local zone.
Clock::time_point utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute) + seconds(second);
}

TEST(DocumentMetadataDates, ReadsW3cDates)
{
    // An offset is subtracted to reach UTC: 10:20:30+02:00 gives 08:20:30, and 00:20-0130 gives
    // 01:50. Text without a zone counts as UTC, fractions of a second are dropped, and a missing
    // month or day becomes 1. Trailing words or an impossible month or hour make the whole date
    // fail.
    const struct {
        const char* text;
        std::optional<Clock::time_point> date;
    } cases[] = {
        { "2024-03-05T10:20:30Z", utc(2024, 3, 5, 10, 20, 30) },
        { "2024-03-05T10:20:30.123456789", utc(2024, 3, 5, 10, 20, 30) },
        { "2024-03-05T10:20:30+02:00", utc(2024, 3, 5, 8, 20, 30) },
        { "2024-03-05T00:20-0130", utc(2024, 3, 5, 1, 50) },
        { "2024-03-05", utc(2024, 3, 5) },
        { "2024-03", utc(2024, 3, 1) },
        { "2024", utc(2024, 1, 1) },
        { "2024-13-01", std::nullopt },
        { "2024-03-05T25:00:00Z", std::nullopt },
        { "2024-03-05 garbage", std::nullopt },
        { "mars 2024", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(DocumentMetadata::parseDate(row.text), row.date);
    }
}

class DocumentMetadataTest : public ::testing::Test {
protected:
    // The name matters to callers only for its extension; the file lives in the fixture's folder
    // and goes away with it.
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
    // The blanks around the title are deliberate: the expected value below has none, so the reader
    // must trim.
    zip.add("docProps/core.xml", testing::corePropertiesXml("<dc:title> Budget 2025 </dc:title>", "2025-01-15T09:30:00Z"));
    zip.add("docProps/app.xml", testing::appPropertiesXml("Slides", 12));
    const auto metadata = read(zip, "budget.pptx");
    EXPECT_EQ(metadata.title, "Budget 2025");
    EXPECT_EQ(metadata.pageCount, 12);
    EXPECT_EQ(metadata.creationDate, utc(2025, 1, 15, 9, 30));
    EXPECT_FALSE(metadata.textContent);
}

TEST_F(DocumentMetadataTest, ReadsOpenDocumentMeta)
{
    testing::ZipWriter zip;
    // OpenDocument wants the mimetype entry first in the archive, so it is added before meta.xml.
    zip.add("mimetype", "application/vnd.oasis.opendocument.presentation", 0);
    std::string meta = testing::openDocumentMetaXml("<dc:title>Séminaire</dc:title>", "2024-06-01T14:00:00.5");
    // Goes just before the closing tag, inside office:meta. The object count of 3 is there to show
    // that the page count is picked by name. If the tag were not found, insert would throw and the
    // test would fail.
    meta.insert(meta.find("</office:meta>"), R"(<meta:document-statistic meta:page-count="7" meta:object-count="3"/>)");
    zip.add("meta.xml", meta);
    const auto metadata = read(zip, "seminaire.odp");
    EXPECT_EQ(metadata.title, "Séminaire");
    EXPECT_EQ(metadata.pageCount, 7);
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
    // A date before 1970 is a negative time point and must survive as such.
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
    // The two-byte é closes each paragraph, so a cut at a fixed byte count may fall inside a
    // character. A paragraph takes 1010 bytes with its tags, a chapter of 40 takes 40,400, and the
    // three together 121,200.
    const std::string paragraph = "<p>" + std::string(1000, 'a') + "é</p>\n";
    std::string chapter;
    for (int index = 0; index < 40; ++index)
        chapter += paragraph;
    book.chapters = { chapter, chapter, chapter };
    const auto metadata = read(testing::epubArchive(book), "long.epub");
    ASSERT_TRUE(metadata.textContent);
    EXPECT_LE(metadata.textContent->size(), DocumentMetadata::maxTextBytes);
    // The text may stop at most 7 bytes short of the cap: enough room to step back to a whole
    // character, too little for dropping a whole paragraph.
    EXPECT_GT(metadata.textContent->size(), DocumentMetadata::maxTextBytes - 8);
}

TEST_F(DocumentMetadataTest, AnythingElseGivesNothing)
{
    testing::writeFile(folder / "ancien.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
    testing::writeFile(folder / "vide.xlsx", "");
    testing::ZipWriter zip;
    // The XML breaks off inside the title. The words read so far must not be reported as a title.
    zip.add("docProps/core.xml", "<cp:coreProperties><dc:title>coupé");
    zip.write(folder / "casse.xlsx");
    // The last name is never written, so a missing file takes the same quiet path as a damaged
    // one.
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
    // A path starts from the folder of the base: the last part of OEBPS/content.opf is dropped
    // before the relative part is added. One "../" then reaches the root of the archive, and a
    // second one would leave it, which gives nothing. Percent escapes are decoded and the part
    // after # is cut.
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

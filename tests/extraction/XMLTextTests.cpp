/*
 * Builds small office archives in memory, writes them to a temporary folder and checks the title
 * and lines that extract() reads back. The entries in the archive decide what is read: slides, a
 * workbook, a Word body or OpenDocument content, with the title taken from separate property
 * parts. An archive that gives neither a title nor a line yields no result rather than an empty
 * one. The last tests cover broken parts, files that are no archives, and archives that declare
 * far more data than they hold.
 */
#include "extraction/XMLText.h"

#include "support/OfficeFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

namespace XMLText = lumaro::XMLText;
using lumaro::testing::TemporaryFolder;
using lumaro::testing::ZipWriter;
using lumaro::testing::corePropertiesXml;
using lumaro::testing::openDocumentContentXml;
using lumaro::testing::openDocumentMetaXml;
using lumaro::testing::slideParagraph;
using lumaro::testing::slideXml;
using lumaro::testing::wordDocumentXml;
using lumaro::testing::wordParagraph;
using Lines = std::vector<std::string>;

namespace {

// GoogleTest builds a new fixture for each test, so every test has its own folder and no archive
// carries over to the next.
class XMLTextTest : public ::testing::Test {
protected:
    // Writes the archive afresh to the same path on each call. A test can therefore add an entry
    // to the same ZipWriter and extract again, or repeat the call with another line limit.
    std::optional<XMLText::Extraction> extract(const ZipWriter& zip, std::size_t maxLines = 80)
    {
        zip.write(folder / "office.zip");
        return XMLText::extract(folder / "office.zip", maxLines);
    }
    TemporaryFolder folder;
};

} // namespace

TEST_F(XMLTextTest, ReadsSlidesInNumericOrder)
{
    ZipWriter zip;
    // The slides are added as 10, 2, 1. Archive order would give "dix" first, and sorting by text
    // would put slide10 before slide2; sorting by number gives 1, 2, 10.
    zip.add("ppt/slides/slide10.xml", slideXml(slideParagraph("dix")));
    // The line break between the two runs becomes a space, so the second paragraph reads "a b" on
    // one line.
    zip.add("ppt/slides/slide2.xml", slideXml(slideParagraph("deux") + "<a:p><a:r><a:t>a</a:t></a:r><a:br/><a:r><a:t>b</a:t></a:r></a:p>"));
    zip.add("ppt/slides/slide1.xml", slideXml(slideParagraph("un")));
    zip.add("ppt/slides/_rels/slide1.xml.rels", "<Relationships/>");
    // With slides present the workbook is not read, so "Feuille" must not show up among the lines.
    zip.add("xl/workbook.xml", R"(<workbook><sheets><sheet name="Feuille"/></sheets></workbook>)");
    const auto result = extract(zip);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->lines, (Lines { "un", "deux", "a b", "dix" }));
    EXPECT_FALSE(result->title);
}

TEST_F(XMLTextTest, SlideEntriesWithoutXmlStillMakeAPresentation)
{
    ZipWriter zip;
    // The .bin entry gives no text, but its place under ppt/slides/ is enough to choose the
    // presentation reading. The Word body is then ignored, and nothing is left to return.
    zip.add("ppt/slides/slide1.bin", slideXml(slideParagraph("non")));
    zip.add("word/document.xml", wordDocumentXml(wordParagraph("non plus")));
    EXPECT_FALSE(extract(zip));
    zip.add("docProps/core.xml", corePropertiesXml("<dc:title>Bilan</dc:title>"));
    // A title alone is enough for a result, here with an empty list of lines.
    EXPECT_EQ(extract(zip), (XMLText::Extraction { "Bilan", {} }));
}

TEST(XMLTextSlideNumber, ReadsDigitsOfTheWholeName)
{
    EXPECT_EQ(XMLText::slideNumber("ppt/slides/slide12.xml"), 12);
    EXPECT_EQ(XMLText::slideNumber("ppt/slides/slide.xml"), 0);
    EXPECT_EQ(XMLText::slideNumber("ppt/slides/slide\u0663.xml"), 0); // Arabic-Indic three
    // Twenty digits exceed even an unsigned 64-bit integer, and the overflow gives 0 instead of a
    // wrapped or clamped number.
    EXPECT_EQ(XMLText::slideNumber("ppt/slides/slide99999999999999999999.xml"), 0);
}

TEST_F(XMLTextTest, ReadsSheetNamesThenTheFirstRowsWithSharedAndInlineStrings)
{
    // In row 1 shared string 0 is "Nom", the inline string is "x", and the formula's value is used
    // instead of its text: "Nom x 42". Row 2 gives nothing: index 7 is past the five strings, " 3"
    // with its space is not taken as an index, and the last cell is empty. In row 3 the runs join
    // without a space.
    std::string rows = R"(<row r="1"><c t="s"><v>0</v></c><c t="inlineStr"><is><t>x</t></is></c><c><f>6*7</f><v>42</v></c></row>)"
                       R"(<row r="2"><c t="s"><v>7</v></c><c t="s"><v> 3</v></c><c/></row>)"
                       R"(<row r="3"><c t="inlineStr"><is><r><t>Bon</t></r><r><t>jour</t></r></is></c></row>)";
    for (int i = 4; i <= 100; ++i)
        rows += "<row><c><v>" + std::to_string(i) + "</v></c></row>";
    ZipWriter zip;
    zip.add("xl/workbook.xml", R"(<workbook><sheets><sheet name="Ventes" sheetId="2"/><sheet name="Achats"/></sheets></workbook>)");
    zip.add("xl/sharedStrings.xml", R"(<sst><si><t>Nom</t></si><si><t>a</t></si><si><t>b</t></si><si><t>c</t></si><si><t>d</t></si></sst>)");
    zip.add("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>");
    zip.add("xl/worksheets/sheet2.xml", "<worksheet><sheetData><row><c><v>autre</v></c></row></sheetData></worksheet>");
    const auto result = extract(zip);
    ASSERT_TRUE(result);
    // Two sheet names, then forty rows that have text. Row 2 does not use up a place: "Nom x 42",
    // "Bonjour" and the numbers 4 to 41 make forty, so the last line is "41". The second sheet
    // gives its name but not its cells.
    ASSERT_EQ(result->lines.size(), 2u + 40u);
    EXPECT_EQ(result->lines[0], "Ventes");
    EXPECT_EQ(result->lines[1], "Achats");
    EXPECT_EQ(result->lines[2], "Nom x 42");
    EXPECT_EQ(result->lines[3], "Bonjour");
    EXPECT_EQ(result->lines.back(), "41");
}

TEST_F(XMLTextTest, SharedStringsStandInForAMissingFirstSheet)
{
    ZipWriter zip;
    zip.add("xl/workbook.xml", R"(<workbook><sheets><sheet name="Budget"/></sheets></workbook>)");
    // Without a first sheet the strings are listed in their stored order, and the two runs of one
    // entry join into "Charges".
    zip.add("xl/sharedStrings.xml", R"(<sst><si><t>Loyer</t></si><si><r><t>Char</t></r><r><t>ges</t></r></si></sst>)");
    EXPECT_EQ(extract(zip)->lines, (Lines { "Budget", "Loyer", "Charges" }));
}

TEST_F(XMLTextTest, WordParagraphsJoinRunsTabsBreaksAndTextBoxes)
{
    // Tabs and breaks become spaces. The text box holds a paragraph inside a paragraph: its text
    // goes into the outer line at the place where it stands, instead of making a line of its own.
    // The last paragraph is blank and gives no line.
    const std::string body = "<w:p><w:r><w:t>Bonjour</w:t><w:tab/><w:t>monde</w:t></w:r></w:p>"
                             "<w:p><w:r><w:t>ligne</w:t><w:br/><w:t>suite</w:t></w:r></w:p>"
                             "<w:p>\n  <w:r><w:t>Avant</w:t></w:r><w:r><w:pict><w:txbxContent>"
                             "<w:p><w:r><w:t> boîte </w:t></w:r></w:p></w:txbxContent></w:pict></w:r>"
                             "<w:r><w:t>après</w:t></w:r></w:p>"
                             "<w:p><w:r><w:t>   </w:t></w:r></w:p>";
    ZipWriter zip;
    zip.add("word/document.xml", wordDocumentXml(body));
    zip.add("docProps/core.xml", corePropertiesXml("<dc:title>  Rapport annuel  </dc:title>"));
    const auto result = extract(zip);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title, "Rapport annuel");
    EXPECT_EQ(result->lines, (Lines { "Bonjour monde", "ligne suite", "Avant boîte après" }));
}

TEST_F(XMLTextTest, OpenDocumentGivesParagraphsBeforeHeadings)
{
    ZipWriter zip;
    // The heading comes first in the file but last in the result, because paragraphs are collected
    // before headings. Three counted spaces shrink to one, and the note's inner paragraph joins
    // its outer one without a separator: "Notededans".
    zip.add("content.xml", openDocumentContentXml(R"(<text:h text:outline-level="1">Titre</text:h>)"
                                                  R"(<text:p>Premier<text:s text:c="3"/>texte<text:tab/>fin</text:p>)"
                                                  R"(<text:p>Note<text:note><text:p>dedans</text:p></text:note></text:p>)"));
    zip.add("meta.xml", openDocumentMetaXml("<dc:title>Compte rendu</dc:title>"));
    const auto result = extract(zip);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title, "Compte rendu");
    EXPECT_EQ(result->lines, (Lines { "Premier texte fin", "Notededans", "Titre" }));
}

TEST_F(XMLTextTest, TitlesFollowCorePropertiesThenMeta)
{
    // An absent value leaves the whole part out of the archive, while an empty string adds the
    // part without a title. An empty title element in the core part still counts as found, so the
    // title is "" and the meta part is not consulted.
    const struct {
        const char* label;
        std::optional<std::string> core;
        std::optional<std::string> meta;
        std::optional<std::string> title;
    } cases[] = {
        { "core wins", "<dc:title>Core</dc:title>", "<dc:title>Meta</dc:title>", "Core" },
        { "empty core title hides meta", "<dc:title/>", "<dc:title>Meta</dc:title>", "" },
        { "core without title", "", "<dc:title>Meta</dc:title>", "Meta" },
        { "no title at all", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ZipWriter zip;
        zip.add("word/document.xml", wordDocumentXml(wordParagraph("texte")));
        if (c.core)
            zip.add("docProps/core.xml", corePropertiesXml(*c.core));
        if (c.meta)
            zip.add("meta.xml", openDocumentMetaXml(*c.meta));
        const auto result = extract(zip);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->title, c.title);
    }
    ZipWriter nothing;
    // A title of spaces with no text beside it is not enough for a result.
    nothing.add("docProps/core.xml", corePropertiesXml("<dc:title>  </dc:title>"));
    EXPECT_FALSE(extract(nothing));
}

TEST_F(XMLTextTest, CapsLinesAfterDroppingBlankParagraphs)
{
    std::string body;
    // Blank and filled paragraphs alternate. Blanks are dropped before the limit is applied, so 80
    // lines end at p80; if blanks counted, the last would be p40.
    for (int i = 1; i <= 200; ++i)
        body += wordParagraph(" \t ") + wordParagraph("p" + std::to_string(i));
    ZipWriter zip;
    zip.add("word/document.xml", wordDocumentXml(body));
    const auto result = extract(zip);
    ASSERT_EQ(result->lines.size(), 80u);
    EXPECT_EQ(result->lines.back(), "p80");
    EXPECT_EQ(extract(zip, 3)->lines, (Lines { "p1", "p2", "p3" }));
}

TEST_F(XMLTextTest, ABrokenPartKeepsItsCompletedParagraphs)
{
    ZipWriter zip;
    // The cut applies to the finished document, and an unclosed paragraph is then added. What was
    // completed before the error stays, while "coup" never reaches its closing tag and must not
    // become a line.
    zip.add("word/document.xml", wordDocumentXml(wordParagraph("complet") + wordParagraph("deux")).substr(0, 200)
            + "<w:p><w:r><w:t>coup");
    const auto result = extract(zip);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->lines.front(), "complet");
    EXPECT_NE(result->lines.back(), "coup");
}

TEST_F(XMLTextTest, NonArchivesAndHostilePartsGiveNothing)
{
    // An Office extension on plain text gives no result and no exception.
    lumaro::testing::writeFile(folder / "plain.docx", "Bonjour, pas une archive");
    EXPECT_FALSE(XMLText::extract(folder / "plain.docx", 80));

    ZipWriter laughs;
    // Expanded, the entity would give 8 × 10 = 80 letters. No result is expected, so text that
    // exists only through declared entities does not become a line.
    laughs.add("word/document.xml", R"(<!DOCTYPE d [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>)"
                                    "<w:document><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>");
    EXPECT_FALSE(extract(laughs));
}

TEST_F(XMLTextTest, SlidesSharingOneHugeStreamFinishBounded)
{
    // Every slide points at the same 16 MiB part of empty paragraphs: at most four of them
    // decode before the archive's budget runs out, and blank paragraphs are not kept.
    std::string part = "<p:sld>";
    // Stopping 64 bytes early leaves room for the last paragraph and the closing tag, so the part
    // stays just under 16 MiB.
    while (part.size() < 16 * 1024 * 1024 - 64)
        part += "<a:p></a:p>";
    part += "</p:sld>";
    ZipWriter zip;
    zip.add("ppt/slides/slide1.xml", part);
    // The size of the first slide's compressed stream, needed because the other entries must
    // declare it as their own.
    const auto streamSize = static_cast<std::uint32_t>(lumaro::testing::deflateRaw(part).size());
    for (int i = 2; i <= 1000; ++i) {
        zip.add("ppt/slides/slide" + std::to_string(i) + ".xml", "");
        // Each later entry is added empty and then pointed at the data of entry 0, with matching
        // sizes in the central directory. The archive stays small while it declares 1000 parts of
        // almost 16 MiB.
        zip.entries.back().sharesLocalHeaderOf = 0;
        zip.entries.back().centralCompressedSize = streamSize;
        zip.entries.back().centralSize = static_cast<std::uint32_t>(part.size());
    }
    EXPECT_FALSE(extract(zip));
}

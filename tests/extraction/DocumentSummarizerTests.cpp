/*
 * Drives DocumentSummarizer from the extension table up to the finished summary. Some tests call
 * its static helpers on strings; the others write a file through the fixture and read it back, so
 * that the extension selects the reader and the bytes test it. The readers share the same outcome:
 * trimmed, non-blank lines, at most sixty, with a title and creation date where the format
 * supplies them. Input that can't be read ends in a SummarizerError, which the tests compare by
 * value.
 */
#include "extraction/DocumentSummarizer.h"

#include "extraction/SummarizerError.h"
#include "naming/DocumentPeriodExtractor.h"
#include "support/LegacyWordWriter.h"
#include "support/OfficeFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/ZipWriter.h"
#include "text/Dates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using lumaro::DocumentSummarizer;
using lumaro::SummarizerError;
using lumaro::testing::TemporaryFolder;
using lumaro::testing::ZipWriter;
using lumaro::testing::writeFile;
using Lines = std::vector<std::string>;

namespace {

class DocumentSummarizerTest : public ::testing::Test {
protected:
    // The name matters as much as the bytes, because its extension selects the reader.
    DocumentSummarizer::Extracted extract(const std::string& name, const std::string& bytes)
    {
        writeFile(folder / name, bytes);
        return reader.extract(folder / name);
    }
    // Returns the error by value so that a test can compare its kind and its payload at once. An
    // exception of another type is not caught here and fails the test by itself.
    SummarizerError errorOf(const std::filesystem::path& file)
    {
        try {
            (void)reader.extract(file);
        } catch (const SummarizerError& error) {
            return error;
        }
        // ADD_FAILURE records the failure and carries on, which a function with a return value
        // needs: the ASSERT and FAIL macros only work in void functions. The value returned next
        // merely satisfies the signature.
        ADD_FAILURE() << "no error for " << file;
        return SummarizerError::unsupportedType("none");
    }
    TemporaryFolder folder;
    DocumentSummarizer reader;
};

} // namespace

TEST(DocumentFormat, FollowsTheExtensionTable)
{
    const struct {
        const char* extension;
        const char* name;
        bool attributed;
    } cases[] = {
        { "docx", "Word", true }, { "doc", "Word", true }, { "odt", "OpenDocument", true }, { "rtf", "RTF", true },
        { "rtfd", "RTF", true }, { "htm", "HTML", true }, { "webarchive", "HTML", true }, { "text", "Texte", false },
        { "markdown", "Markdown", false }, { "csv", "CSV", false }, { "json", "JSON", false },
        { "py", "Code Python", false }, { "sh", "Code shell", false }, { "mm", "Code Objective-C++", false },
        { "scss", "Code CSS", false }, { "tex", "Code LaTeX", false }, { "r", "Code R", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const auto format = DocumentSummarizer::format(c.extension);
        // Stops the test before the optional is dereferenced below.
        ASSERT_TRUE(format);
        EXPECT_EQ(format->formatName, c.name);
        EXPECT_EQ(format->reading == DocumentSummarizer::Format::Reading::attributed, c.attributed);
    }
    EXPECT_FALSE(DocumentSummarizer::format("pdf"));
    // The table knows lower-case extensions only, so callers must lower them first. Extraction
    // does: notes.TXT is read as text further down.
    EXPECT_FALSE(DocumentSummarizer::format("PY"));
    EXPECT_FALSE(DocumentSummarizer::codeLanguage("txt"));
    // A range instead of an exact count leaves room for types to be added or merged.
    EXPECT_GE(DocumentSummarizer::supportedTypes().size(), 6u);
    EXPECT_LE(DocumentSummarizer::supportedTypes().size(), 12u);
}

TEST_F(DocumentSummarizerTest, UnknownFormatsAndSizeLimitsFail)
{
    writeFile(folder / "LISEZMOI", "texte");
    // Without an extension the error carries the file name; with one, as in image.PNG, it carries
    // the extension in lower case.
    EXPECT_EQ(errorOf(folder / "LISEZMOI"), SummarizerError::unsupportedType("LISEZMOI"));
    writeFile(folder / "image.PNG", "x");
    EXPECT_EQ(errorOf(folder / "image.PNG"), SummarizerError::unsupportedType("png"));
    EXPECT_EQ(errorOf(folder / "absent.txt"), SummarizerError::unreadable(folder / "absent.txt"));
    std::filesystem::create_directory(folder / "paquet.rtfd");
    // The extension is known, so the format check passes and the failure comes from the path being
    // a directory.
    EXPECT_EQ(errorOf(folder / "paquet.rtfd"), SummarizerError::unreadable(folder / "paquet.rtfd"));

    writeFile(folder / "exact.txt", "début\n");
    // 52,428,800 bytes is 50 * 1024 * 1024, the largest size accepted; one byte more is refused
    // below. resize_file fills the added space with zero bytes, so only the first line is worth
    // checking.
    std::filesystem::resize_file(folder / "exact.txt", 52428800);
    EXPECT_EQ(reader.extract(folder / "exact.txt").lines.front(), "début");
    std::filesystem::resize_file(folder / "exact.txt", 52428801);
    EXPECT_EQ(errorOf(folder / "exact.txt"), SummarizerError::unreadable(folder / "exact.txt"));

    // The link has a supported extension and its target exists, so the refusal can only come from
    // its being a link.
    std::filesystem::create_symlink(folder / "LISEZMOI", folder / "lien.txt");
    EXPECT_EQ(errorOf(folder / "lien.txt"), SummarizerError::unreadable(folder / "lien.txt"));
}

TEST_F(DocumentSummarizerTest, PlainTextIsAPrefixDecodedAndCleaned)
{
    std::string text = "  Relevé de compte  \n\n";
    for (int i = 2; i <= 100; ++i)
        text += "ligne " + std::to_string(i) + "\n\t\n";
    const auto plain = extract("notes.TXT", text);
    EXPECT_EQ(plain.formatName, "Texte");
    EXPECT_FALSE(plain.title);
    // Blank lines don't use up the limit. The heading and "ligne 2" to "ligne 60" make sixty,
    // although over a hundred lines of the file come before that point.
    ASSERT_EQ(plain.lines.size(), 60u);
    EXPECT_EQ(plain.lines.front(), "Relevé de compte");
    EXPECT_EQ(plain.lines.back(), "ligne 60");

    // 0xE9 followed by a plain letter is not valid UTF-8, so the whole text is read as Latin-1.
    EXPECT_EQ(extract("latin.csv", "Nom;Pr\xE9nom\nCaf\xE9;cr\xE8me\n").lines, (Lines { "Nom;Prénom", "Café;crème" }));
    const auto json = extract("data.json", R"({"title": "Rapport"})");
    EXPECT_EQ(json.formatName, "JSON");
    // A "title" key in JSON is ordinary data and is not taken as the document's title.
    EXPECT_FALSE(json.title);
    EXPECT_EQ(extract("script.py", "# Calcul des impôts\nprint(1)\n").formatName, "Code Python");
}

TEST_F(DocumentSummarizerTest, MarkdownTitleIsTheFirstHeadingWithText)
{
    const struct {
        const char* label;
        std::string markdown;
        std::optional<std::string> title;
    } cases[] = {
        { "no space after the marks", "intro\n###Compte rendu de réunion\n# Autre\n", "Compte rendu de réunion" },
        { "marks alone are skipped", "####\n  ## Budget prévisionnel  \n", "Budget prévisionnel" },
        { "a rejected first heading decides", "# Untitled\n# Budget prévisionnel\n", std::nullopt },
        { "no heading", "Budget prévisionnel\n", std::nullopt },
        { "heading on line 31", std::string(30, '\n') + "# Budget prévisionnel\n", std::nullopt },
        { "heading on line 30", std::string(29, '\n') + "# Budget prévisionnel\n", "Budget prévisionnel" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DocumentSummarizer::markdownTitle(c.markdown), c.title);
    }
    const auto read = extract("lisez-moi.md", "# Guide d'installation\n\nÉtapes\n");
    EXPECT_EQ(read.formatName, "Markdown");
    EXPECT_EQ(read.title, "Guide d'installation");
    EXPECT_EQ(read.lines, (Lines { "# Guide d'installation", "Étapes" }));
}

TEST_F(DocumentSummarizerTest, HtmlGivesVisibleTextAndItsTitle)
{
    // Covers in one page what the HTML reader must drop, such as scripts and styles, and what it
    // must lay out: blocks and list items on their own lines, table cells joined by a tab.
    const auto page = extract("page.html",
        "<!DOCTYPE html><html><head><title>\n  Facture &amp;\n devis  </title>"
        "<style>body { color: red }</style><script>var hidden = 'secret';</script></head>"
        "<body><h1>Bonjour</h1><p>Un <b>texte</b>\n   sur deux lignes &lt;b&gt;</p>"
        "<script>document.write('caché')</script><ul><li>un</li><li>deux</li></ul>"
        "<table><tr><td>a</td><td>b</td></tr></table>é</body></html>");
    EXPECT_EQ(page.formatName, "HTML");
    EXPECT_EQ(page.title, "Facture & devis");
    // The line feed and spaces inside the paragraph shrink to one space. "&lt;b&gt;" is decoded to
    // text after the markup has been parsed, so it isn't taken for a tag.
    EXPECT_EQ(page.lines, (Lines { "Bonjour", "Un texte sur deux lignes <b>", "un", "deux", "a\tb", "é" }));
    for (const auto& line : page.lines)
        EXPECT_EQ(line.find("secret"), std::string::npos);

    EXPECT_EQ(extract("latin.htm", "<html><body><p>Caf\xE9 cr\xE8me</p></body></html>").lines, (Lines { "Café crème" }));

    std::string longPage = "<html><body>";
    for (int i = 1; i <= 20000; ++i)
        longPage += "<p>paragraphe " + std::to_string(i) + "</p>\n";
    // The page is about 469 KB, well past the 64 KiB prefix used for plain text, yet only its
    // first sixty paragraphs are kept.
    const auto lines = extract("long.html", longPage).lines;
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines.back(), "paragraphe 60");
}

TEST_F(DocumentSummarizerTest, HtmlTitleFallsBackToTheTitleElement)
{
    // The element is found whatever its case or attributes, even when the closing tag is written
    // differently. Entities are decoded and the edges trimmed before the title is judged.
    EXPECT_EQ(DocumentSummarizer::htmlTitle("<TITLE lang=fr>\n Relevé &quot;mars&quot; </title>"), "Relevé \"mars\"");
    EXPECT_FALSE(DocumentSummarizer::htmlTitle("<title>Untitled</title>"));
    EXPECT_FALSE(DocumentSummarizer::htmlTitle("<p>pas de titre</p>"));
    // A web archive has no reader here: its first 64 KiB lose their tags, no title.
    const auto archive = extract("page.webarchive", "<html><title>Budget familial</title><p>Contenu</p></html>");
    EXPECT_EQ(archive.formatName, "HTML");
    EXPECT_FALSE(archive.title);
    // Each removed tag leaves a space, so "</title><p>" accounts for the two spaces in the middle.
    // Those at the ends are trimmed.
    EXPECT_EQ(archive.lines, (Lines { "Budget familial  Contenu" }));
}

TEST_F(DocumentSummarizerTest, RtfGivesTextTitleDateAndEscapes)
{
    const std::string rtf = R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Times;}}{\colortbl;\red0\green0\blue0;})"
                            R"({\info{\title Rapport d'activit\'e9}{\author Jeanne}{\creatim\yr2026\mo3\dy14\hr9\min30}})"
                            R"({\*\generator Writer;}\pard Caf\'e9 cr\u232\'e8me \u8364? et \{accolades\}\par)"
                            R"({\pict\wmetafile8 0a0b0c}Ligne\tab deux\line)" "\r\n"
                            R"( trois\par}\par ignoré après la fin)";
    const auto read = extract("lettre.rtf", rtf);
    EXPECT_EQ(read.formatName, "RTF");
    EXPECT_EQ(read.title, "Rapport d'activité");
    EXPECT_EQ(read.creationDate, lumaro::text::makeDate(2026, 3, 14, "", 9, 30));
    // The space after \tab only ends the control word, so none appears before "deux". The raw line
    // break after \line is not text, and what follows the brace that closes the document is
    // ignored.
    EXPECT_EQ(read.lines, (Lines { "Café crème € et {accolades}", "Ligne\tdeux", "trois" }));

    writeFile(folder / "faux.rtf", "pas du RTF");
    EXPECT_EQ(errorOf(folder / "faux.rtf"), SummarizerError::unreadable(folder / "faux.rtf"));
    // A hundred thousand open groups must end in an ordinary error. A reader that used a stack
    // frame for each group could overflow the stack here.
    writeFile(folder / "profond.rtf", "{\\rtf1 " + std::string(100000, '{') + "x");
    EXPECT_EQ(errorOf(folder / "profond.rtf"), SummarizerError::unreadable(folder / "profond.rtf"));
}

TEST_F(DocumentSummarizerTest, WordAndOpenDocumentReadParagraphsInDocumentOrder)
{
    using namespace lumaro::testing;
    ZipWriter docx;
    docx.add("word/document.xml",
        wordDocumentXml(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Introduction</w:t></w:r></w:p>)"
                        R"(<w:p><w:r><w:t>Premier</w:t><w:tab/><w:t>paragraphe</w:t></w:r></w:p>)"));
    docx.add("docProps/core.xml", corePropertiesXml("<dc:title>Rapport annuel</dc:title>", "2025-11-03T08:15:00Z"));
    docx.write(folder / "rapport.docx");
    const auto word = reader.extract(folder / "rapport.docx");
    EXPECT_EQ(word.formatName, "Word");
    EXPECT_EQ(word.title, "Rapport annuel");
    EXPECT_EQ(word.creationDate, lumaro::text::makeDate(2025, 11, 3, "UTC", 8, 15));
    // The w:tab element becomes a space here, whereas the RTF and HTML readers keep a tab.
    EXPECT_EQ(word.lines, (Lines { "Introduction", "Premier paragraphe" }));

    ZipWriter odt;
    odt.add("mimetype", "application/vnd.oasis.opendocument.text", 0);
    // The paragraph sits between two headings, so a reader that gathered headings and paragraphs
    // separately would give "Titre", "Suite", "Corps".
    odt.add("content.xml", openDocumentContentXml("<text:h>Titre</text:h><text:p>Corps</text:p><text:h>Suite</text:h>"));
    odt.add("meta.xml", openDocumentMetaXml("<dc:title>Untitled</dc:title>", "2024-02-29T23:00:00.5+01:00"));
    odt.write(folder / "note.odt");
    const auto open = reader.extract(folder / "note.odt");
    EXPECT_EQ(open.formatName, "OpenDocument");
    EXPECT_FALSE(open.title);
    // 23:00 at +01:00 is 22:00 UTC, and the half second is dropped.
    EXPECT_EQ(open.creationDate, lumaro::text::makeDate(2024, 2, 29, "UTC", 22, 0));
    EXPECT_EQ(open.lines, (Lines { "Titre", "Corps", "Suite" }));

    writeFile(folder / "cassé.docx", "PK pas une archive");
    EXPECT_EQ(errorOf(folder / "cassé.docx"), SummarizerError::unreadable(folder / "cassé.docx"));
    // This is a valid archive, but it has no word/document.xml. That counts as unreadable, not as
    // an empty document.
    ZipWriter() .add("word/other.xml", "<x/>").write(folder / "vide.docx");
    EXPECT_EQ(errorOf(folder / "vide.docx"), SummarizerError::unreadable(folder / "vide.docx"));
}

TEST_F(DocumentSummarizerTest, SummaryCarriesTitleDateFormatAndPeriod)
{
    const std::string text = "BULLETIN DE PAIE\nPériode du 01/03/2026 au 31/03/2026\nSalaire net 2000,00\n";
    writeFile(folder / "paie.txt", text);
    const auto summary = reader.summarize(folder / "paie.txt");
    EXPECT_EQ(summary.kind, lumaro::ContentSummary::Kind::document);
    EXPECT_EQ(summary.formatName, "Texte");
    EXPECT_EQ(summary.lines.size(), 3u);
    EXPECT_TRUE(summary.date);
    EXPECT_FALSE(summary.textFromOCR);
    // Both ends of the range in the text fall in March 2026, which gives a month and a year.
    EXPECT_EQ(summary.period, (lumaro::DocumentPeriodExtractor::Period { .month = 3, .year = 2026 }));
}

TEST_F(DocumentSummarizerTest, LegacyWordGivesItsMainTextBestEffort)
{
    using lumaro::testing::legacyWordDocument;
    // U+0013, U+0014 and U+0015 open a field, separate its code from its result, and close it: "
    // PAGE " is dropped and "3" is kept. U+000B breaks the line inside a paragraph. U+0007 ends a
    // table cell and becomes a tab, the last of which is trimmed.
    const auto word = extract("ancien.doc",
        legacyWordDocument({ { u"Caf\u00e9 du coin\r", true },
            { u"Prix : 10 \u20ac\u000b\u0013 PAGE \u0014" u"3\u0015 fin\r", false }, { u"a\u0007b\u0007\r", true } }));
    EXPECT_EQ(word.formatName, "Word");
    EXPECT_EQ(word.lines, (Lines { "Café du coin", "Prix : 10 €", "3 fin", "a\tb" }));

    // A document without text is an error, not an empty result. RTF bytes under a .doc name are
    // refused as well; the content doesn't switch the reader.
    const struct {
        const char* label;
        std::string bytes;
    } unreadable[] = {
        { "encrypted", legacyWordDocument({ { u"secret\r", true } }, true) },
        { "not a compound file", "{\\rtf1 pas un doc}" },
        { "truncated", legacyWordDocument({ { u"texte\r", true } }).substr(0, 1500) },
        { "no text", legacyWordDocument({}) },
    };
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.label);
        writeFile(folder / "cassé.doc", c.bytes);
        EXPECT_EQ(errorOf(folder / "cassé.doc"), SummarizerError::unreadable(folder / "cassé.doc"));
    }
}

TEST_F(DocumentSummarizerTest, LegacyWordFieldsNestedDeepStayLinear)
{
    // Thousands of fields opened one inside the other, each showing its result: a
    // character must not cost a walk over every open field.
    constexpr std::size_t depth = 6000;
    std::u16string text;
    // Each pair opens a field and moves straight to its result, so all 6,000 fields are open
    // together and the text inside them is visible.
    for (std::size_t i = 0; i < depth; ++i)
        text += u"\u0013\u0014";
    // Walking the open fields for each character would take 40,000 * 6,000 = 240 million steps.
    const std::string shown(40000, 'x');
    text += std::u16string(shown.begin(), shown.end());
    text += std::u16string(depth, u'\u0015');
    text += u" suite\r";
    const auto word = extract("champs.doc", lumaro::testing::legacyWordDocument({ { text, true } }));
    EXPECT_EQ(word.lines, (Lines { shown + " suite" }));
}

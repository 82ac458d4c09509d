// A reader works on the file the router opened: a name swapped for a symbolic link to
// another file between that open and the reading must not lead the reader (or any helper
// it calls: archive, compound-file, metadata, media and thumbnail readers) to the other file.
#include "extraction/Summarizer.h"
#include "platform/ReadOnlyFile.h"
#include "support/ExternalTool.h"
#include "support/FileTestHelpers.h"
#include "support/ImageFixtures.h"
#include "support/LegacyWordWriter.h"
#include "support/MediaFixtures.h"
#include "support/OfficeFixtures.h"
#include "support/PackageFixtures.h"
#include "support/PdfWriter.h"
#include "support/ThumbnailerFixtures.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// Writes the file of the case; `word` is what tells the two files apart.
using Writer = std::function<void(const fs::path& file, const std::string& word)>;

// The name serves twice: as the file's own name and, behind "intrus-", as the name of the second
// file. Both therefore carry the same extension and go to the same reader.
struct SwapCase {
    const char* name;
    Writer write;
};

// Everything a summary shows of its file, as one text to search.
std::string shown(const ContentSummary& summary)
{
    // A missing title leaves an empty first line. Title and body are both included because some
    // cases, such as the .ppt one, put their word only in the title.
    std::string text = summary.documentTitle.value_or("") + "\n" + summary.text();
    // A plain picture has no word to find, so its width stands in for one: 64 px for the original,
    // 32 px for the intruder.
    if (summary.pixelWidth)
        text += "\n" + std::to_string(*summary.pixelWidth) + " px";
    // Rounding to whole seconds absorbs small encoding differences: 1.96 and 2.04 both give "2 s",
    // still well apart from the intruder's 5.
    if (summary.duration)
        text += "\n" + std::to_string(std::lround(*summary.duration)) + " s";
    return text;
}

void zipWith(const fs::path& file, const std::string& part, const std::string& xml)
{
    testing::ZipWriter {}.add(part, xml).write(file);
}

// The table is built on the first call and then shared by reference. A new row must make its two
// files differ in something shown() prints, otherwise the comparison in the test could not notice
// a swap.
const std::vector<SwapCase>& swapCases()
{
    static const std::vector<SwapCase> cases {
        { "note.txt", [](const fs::path& f, const std::string& w) { testing::writeFile(f, w + " compte rendu\n"); } },
        { "page.html",
            [](const fs::path& f, const std::string& w) {
                testing::writeFile(f, "<html><head><title>" + w + " page</title></head><body><p>" + w
                        + " texte</p></body></html>");
            } },
        { "message.eml",
            [](const fs::path& f, const std::string& w) {
                testing::writeFile(f, "From: a@b.c\r\nSubject: " + w + " courrier\r\n\r\n" + w + " corps\r\n");
            } },
        { "rapport.docx",
            [](const fs::path& f, const std::string& w) {
                zipWith(f, "word/document.xml", testing::wordDocumentXml(testing::wordParagraph(w + " rapport annuel")));
            } },
        { "rapport.odt",
            [](const fs::path& f, const std::string& w) {
                zipWith(f, "content.xml", testing::openDocumentContentXml("<text:p>" + w + " rapport annuel</text:p>"));
            } },
        { "ancien.doc",
            [](const fs::path& f, const std::string& w) {
                // The trailing \r is the paragraph mark of the Word binary format. Building the
                // UTF-16 string from the bytes one by one is right only while the text stays
                // ASCII.
                const std::string text = w + " document Word\r";
                testing::writeFile(f, testing::legacyWordDocument({ { std::u16string(text.begin(), text.end()) } }));
            } },
        { "projet.pptx",
            [](const fs::path& f, const std::string& w) {
                zipWith(f, "ppt/slides/slide1.xml", testing::slideXml(testing::slideParagraph(w + " diapositive du projet annuel")));
            } },
        { "ancien.ppt",
            [](const fs::path& f, const std::string& w) {
                // No slide text is written, so the title in the summary information is what tells
                // these two files apart.
                testing::writeFile(f, testing::compoundFile({ { u"\u0005SummaryInformation",
                    testing::summaryInformation(1252, w + " bilan", 0, 3) } }));
            } },
        { "livre.epub",
            [](const fs::path& f, const std::string& w) {
                testing::epubArchive({ .title = w + " livre", .date = {}, .chapters = { "<p>" + w + " chapitre premier du livre</p>" },
                                         .cover = {}, .epub2Cover = false })
                    .write(f);
            } },
        { "facture.pdf",
            [](const fs::path& f, const std::string& w) {
                // ASSERT_TRUE needs a function that returns nothing, which the Writer signature
                // provides. A failure leaves this lambda only, not the test that called it.
                ASSERT_TRUE(testing::writePdf(f, { .pages = { { .lines = { w + " facture du mois de mars" } } } }));
            } },
        { "image.png",
            [](const fs::path& f, const std::string& w) {
                // The word chooses the size, since a white picture cannot carry it.
                const std::string size = w == "Original" ? "64x48" : "32x16";
                ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", size, "xc:white", f.string() }));
            } },
        { "film.mp4",
            [](const fs::path& f, const std::string& w) {
                // Both films are white and 64x48, so only the length of 2 or 5 seconds can reveal
                // which one was read.
                const std::string seconds = w == "Original" ? "2" : "5";
                (void)testing::ffmpeg(f, { "-f", "lavfi", "-i", "color=c=white:s=64x48:r=5:d=" + seconds, "-pix_fmt",
                    "yuv420p" });
            } },
        { "son.wav",
            [](const fs::path& f, const std::string& w) {
                const std::string seconds = w == "Original" ? "2" : "5";
                (void)testing::ffmpeg(f, { "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=16000:duration=" + seconds });
            } },
    };
    return cases;
}

// The data folders are declared before the summarizer, so they are in place when it is built and
// are removed only after it is gone.
class OneOpenPerFile : public ::testing::Test {
protected:
    // No thumbnailer of the machine takes part.
    testing::TestDataFolders data;

    Summarizer summarizer { { "fr-FR", "en-US" } };
};

TEST_F(OneOpenPerFile, AFileSwappedForALinkAfterTheOpenIsStillReadFromTheOpenFile)
{
    for (const auto& c : swapCases()) {
        SCOPED_TRACE(c.name);
        // A folder per case lets the file keep exactly the name in the table while its intruder
        // lies beside it.
        const fs::path folder = data.scratch() / (std::string("case-") + c.name);
        fs::create_directories(folder);
        const fs::path file = folder / c.name;
        const fs::path intruder = folder / (std::string("intrus-") + c.name);
        c.write(file, "Original");
        c.write(intruder, "Intrus");
        // The reference summary is taken by path while the name still leads to the original, so
        // each case is compared with its own normal result.
        const auto expected = shown(summarizer.summarize(file));
        ASSERT_EQ(expected.find("Intrus"), std::string::npos);

        // The order matters. The file is opened first, then its name is removed, which leaves the
        // content reachable through the open file. Only then can the link be created, because
        // create_symlink fails on a name that exists.
        const auto opened = ReadOnlyFile::open(file);
        ASSERT_TRUE(opened);
        fs::remove(file);
        fs::create_symlink(intruder, file);
        // The path passed here now leads to the intruder. A helper that opened it again by name
        // would bring back the intruder's text, size or length.
        const ContentSummary summary = summarizer.summarize(file, *opened);
        // Full equality is stricter than looking for "Intrus": it also catches 32 px in place of
        // 64 px, 5 s in place of 2 s, and a reader that returns nothing.
        EXPECT_EQ(shown(summary), expected);
    }
}

} // namespace
} // namespace lumaro

/*
 * Checks how a file travels from its name to a content type, from there to a route, and on to the
 * reader that summarizes it. One table of names and expected routes drives both the
 * single-threaded test on real files and the concurrent one that asks by bare name. Further tests
 * fix the order of the routing table, the errors for files without a route, and the default limits
 * of the readers. The end-to-end test needs sox and ffmpeg, because it makes its sound and its
 * movie on the spot.
 */
#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "platform/ContentTypes.h"
#include "support/ExternalTool.h"
#include "support/MediaFixtures.h"
#include "support/PdfWriter.h"
#include "support/TemporaryFolder.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumaro {
namespace {

using Route = Summarizer::Route;

// The explicit length 11 keeps the two NUL bytes; built from the bare literal, the string would
// stop after four bytes.
const std::string jpegBytes = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);

// An empty route means that the name leads to no reader, so canSummarize() must be false and
// summarize() must throw.
struct RoutingCase {
    const char* name;
    std::string content;
    std::optional<Route> route;
};

// The routing table's files: real contents, and only the name decides.
std::vector<RoutingCase> routingCases()
{
    // The same archive bytes go under several names with different outcomes: budget.xlsx takes
    // quickLook, lettre.docx takes document and archive.zip takes no route at all.
    const std::string zip = testing::ZipWriter {}.add("a.txt", "bonjour").build();
    return {
        { "facture.pdf", "%PDF-1.4\n%%EOF\n", Route::pdf },
        { "capture.png", "\x89PNG\r\n\x1a\n", Route::image },
        { "photo.jpg", jpegBytes, Route::image },
        { "photo.JPEG", jpegBytes, Route::image },
        { "scan.tiff", "II*\0", Route::image },
        { "anim.gif", "GIF89a", Route::image },
        { "image.webp", "RIFF", Route::image },
        { "image.bmp", "BM", Route::image },
        { "image.heic", "", Route::image },
        { "message.eml", "From: a@b.c\r\nSubject: Salut\r\n\r\nCorps\r\n", Route::email },
        { "budget.xlsx", zip, Route::quickLook },
        { "ancien.xls", "", Route::quickLook },
        { "slides.pptx", zip, Route::quickLook },
        { "ancien.ppt", "", Route::quickLook },
        { "livre.epub", zip, Route::quickLook },
        { "keynote.key", zip, Route::quickLook },
        { "pages.pages", zip, Route::quickLook },
        { "numbers.numbers", zip, Route::quickLook },
        { "film.mp4", "", Route::video },
        { "film.mov", "", Route::video },
        { "film.mkv", "", Route::video },
        { "film.webm", "", Route::video },
        { "voix.m4a", "", Route::audio },
        { "voix.mp3", "", Route::audio },
        { "voix.wav", "RIFF", Route::audio },
        { "voix.ogg", "OggS", Route::audio },
        { "voix.flac", "fLaC", Route::audio },
        { "notes.txt", "Bonjour", Route::document },
        { "lisez.md", "# Titre", Route::document },
        { "donnees.csv", "a;b", Route::document },
        { "donnees.json", "{}", Route::document },
        { "page.html", "<p>x</p>", Route::document },
        { "lettre.rtf", "{\\rtf1 x}", Route::document },
        { "lettre.docx", zip, Route::document },
        { "lettre.doc", "", Route::document },
        { "lettre.odt", zip, Route::document },
        { "script.py", "print(1)", Route::document },
        { "main.cpp", "int main(){}", Route::document },
        { "Main.swift", "let a = 1", Route::document },
        { "vraie-photo.txt", jpegBytes, Route::document },
        { "archive.zip", zip, std::nullopt },
        { "inconnu.zzqx", "???", std::nullopt },
        { "SANSEXTENSION", "abc", std::nullopt },
    };
}

// Real files with real contents; only the name decides.
TEST(SummarizerRouting, RoutesRealFilesByTheirName)
{
    const testing::TemporaryFolder folder;
    const std::vector<RoutingCase> cases = routingCases();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        testing::writeFile(file, c.content);
        const auto type = Summarizer::contentType(file);
        // A name without a content type counts as having no route, so route() is not asked and
        // both situations compare equal to an empty expectation.
        const auto route = type ? Summarizer::route(*type) : std::nullopt;
        EXPECT_EQ(route, c.route) << (type ? type->identifier : "no type") << " -> "
                                  << (route ? rawValue(*route) : "none");
        EXPECT_EQ(Summarizer::canSummarize(file), c.route.has_value());
        if (!c.route) {
            // An empty language list is enough here: the error has to come whatever the
            // configuration. The cast drops the result on purpose, since just the throw matters.
            EXPECT_THROW(static_cast<void>(Summarizer(std::vector<std::string> {}).summarize(file)), SummarizerError);
        }
    }
}

// Routes are kept per type once found: asked again, and from many threads at once, every
// file of the table still gets the route it got the first time.
TEST(SummarizerRouting, KeptRoutesAreTheRoutesFound)
{
    const std::vector<RoutingCase> cases = routingCases();
    // All eight lists exist before the first thread starts, so the references captured below stay
    // valid. Each thread appends to its own list and reads the shared cases, which needs no lock.
    std::vector<std::vector<std::optional<Route>>> seen(8);
    {
        // The threads join when this vector is destroyed at the end of the inner block. The lists
        // may be read only after that point.
        std::vector<std::jthread> threads;
        for (auto& routes : seen) {
            threads.emplace_back([&cases, &routes] {
                // The first round may find a type's route for the first time; the later rounds ask
                // for types this thread has already asked about.
                for (int round = 0; round < 3; ++round) {
                    for (const auto& c : cases) {
                        // The bare name is passed, with no folder and no file created, as the type
                        // depends on the name.
                        const auto type = Summarizer::contentType(c.name);
                        routes.push_back(type ? Summarizer::route(*type) : std::nullopt);
                    }
                }
            });
        }
    }
    for (const auto& routes : seen) {
        ASSERT_EQ(routes.size(), 3 * cases.size());
        for (std::size_t i = 0; i < routes.size(); ++i) {
            // The lists hold three rounds of the table end to end, and the remainder leads back to
            // the case: with 43 cases, entry 50 is case 7 of the second round, image.bmp.
            SCOPED_TRACE(cases[i % cases.size()].name);
            EXPECT_EQ(routes[i], cases[i % cases.size()].route);
        }
    }
}

TEST(SummarizerRouting, UnsupportedFilesNameTheirTypeOrExtension)
{
    const testing::TemporaryFolder folder;
    // The payload is the MIME type for the archive, the extension without its dot for a name such
    // as inconnu.zzqx, and empty when the name has no extension.
    const struct {
        const char* name;
        std::string payload;
    } cases[] = {
        { "archive.zip", "application/zip" },
        { "inconnu.zzqx", "zzqx" },
        { "SANSEXTENSION", "" },
        { "absent.zzqx", "zzqx" }, // never created: the name alone is enough
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        // Wrapping the name in a string compares characters; two const char pointers would compare
        // addresses. The files that do exist all hold a zip archive, so a payload of "zzqx" cannot
        // come from the contents.
        if (std::string(c.name) != "absent.zzqx") {
            testing::ZipWriter {}.add("a.txt", "x").write(file);
        }
        try {
            static_cast<void>(Summarizer { { "fr-FR", "en-US" } }.summarize(file));
            // Reached only when nothing was thrown. It records the failure and lets the loop go on
            // to the next name.
            ADD_FAILURE() << "no error";
        } catch (const SummarizerError& error) {
            EXPECT_EQ(error, SummarizerError::unsupportedType(c.payload));
        }
    }
}

TEST(SummarizerRouting, EarlierRoutesWinInTableOrder)
{
    const auto& table = Summarizer::routes();
    // Fatal on purpose: the loop below indexes order, which has seven entries, by the table's
    // size.
    ASSERT_EQ(table.size(), 7u);
    const Route order[] = { Route::pdf, Route::image, Route::email, Route::quickLook, Route::video, Route::audio,
        Route::document };
    // Sums the list lengths, counting a type once for every route that lists it. supportedTypes()
    // must have that same length, so it may not merge repeats.
    std::size_t total = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(rawValue(order[i]));
        EXPECT_EQ(table[i].first, order[i]);
        EXPECT_FALSE(table[i].second.empty());
        total += table[i].second.size();
    }
    EXPECT_EQ(table[1].second, Summarizer::imageTypes());
    EXPECT_EQ(Summarizer::imageTypes().size(), 7u);
    EXPECT_EQ(Summarizer::supportedTypes().size(), total);
    EXPECT_EQ(Summarizer::supportedTypes().front(), ContentTypes::withIdentifier("com.adobe.pdf"));

    // An e-mail is also plain text to shared-mime-info; the earlier route wins.
    EXPECT_TRUE(ContentTypes::conforms(*ContentTypes::forExtension("eml"), *ContentTypes::withIdentifier("public.plain-text")));
    EXPECT_EQ(Summarizer::route(*ContentTypes::forExtension("eml")), Route::email);
    // Every listed type routes to its own route or an earlier one.
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (const auto& type : table[i].second) {
            SCOPED_TRACE(type.identifier);
            const auto route = Summarizer::route(type);
            // Fatal because the route is dereferenced on the next line.
            ASSERT_TRUE(route);
            // Comparing the integer values relies on the Route enumerators being numbered in table
            // order. A type in the document list may thus resolve to email, but a type in the pdf
            // list may not resolve to image.
            EXPECT_LE(static_cast<int>(*route), static_cast<int>(table[i].first));
        }
    }
}

// Each route calls its reader with the configuration held in the matching field; a reader's
// own error comes through unchanged.
TEST(SummarizerRouting, HandsFilesToTheirReaders)
{
    const testing::TemporaryFolder folder;
    const Summarizer summarizer { { "fr-FR", "en-US" } };

    const auto mail = folder / "message.eml";
    testing::writeFile(mail, "From: Alice <alice@example.org>\r\nSubject: Ordre du jour\r\n\r\nBonjour,\r\nVoici l'ordre du jour.\r\n");
    EXPECT_EQ(summarizer.summarize(mail).kind, ContentSummary::Kind::email);
    try {
        // The missing file still routes by its name, so the error is the reader's unreadable with
        // the full path, not unsupportedType.
        static_cast<void>(summarizer.summarize(folder / "absent.eml"));
        ADD_FAILURE() << "no error";
    } catch (const SummarizerError& error) {
        EXPECT_EQ(error, SummarizerError::unreadable(folder / "absent.eml"));
    }

    const auto invoice = folder / "facture.pdf";
    ASSERT_TRUE(testing::writePdf(invoice, { { testing::PdfPage { { "Facture EDF", "Consommation de mars 2026" } } } }));
    const auto page = summarizer.summarize(invoice);
    EXPECT_EQ(page.kind, ContentSummary::Kind::pdf);
    EXPECT_EQ(page.pageCount, 1);
    const auto locked = folder / "verrou.pdf";
    // The locked file also routes as a PDF; the error has to be locked, with the path, rather than
    // unreadable.
    ASSERT_TRUE(testing::writePdf(locked, { { testing::PdfPage { { "Secret" } } }, std::nullopt, std::nullopt, true }));
    try {
        static_cast<void>(summarizer.summarize(locked));
        ADD_FAILURE() << "no error";
    } catch (const SummarizerError& error) {
        EXPECT_EQ(error, SummarizerError::locked(locked));
    }

    const auto notes = folder / "notes.md";
    testing::writeFile(notes, "# Recette\n\n- pommes\n");
    const auto document = summarizer.summarize(notes);
    EXPECT_EQ(document.kind, ContentSummary::Kind::document);
    EXPECT_EQ(document.formatName, "Markdown");

    const auto sound = folder / "silence.wav";
    // With -n sox reads no input file, and trim keeps one second of 16 kHz mono silence. A sound
    // without speech must still give an audio summary.
    ASSERT_TRUE(testing::runTool({ "sox", "-n", "-r", "16000", "-c", "1", sound.string(), "trim", "0", "1" }));
    EXPECT_EQ(summarizer.summarize(sound).kind, ContentSummary::Kind::audio);

    // One second of plain white, without a sound track: neither text nor speech is needed for a
    // video summary.
    const auto movie = testing::ffmpeg(folder / "film.mp4", { "-f", "lavfi", "-i", "color=c=white:s=160x120:d=1", "-pix_fmt", "yuv420p" });
    EXPECT_EQ(summarizer.summarize(movie).kind, ContentSummary::Kind::video);
}

TEST(SummarizerRouting, DefaultConfigurationGivesEveryReaderItsLimits)
{
    for (const auto& languages : { std::vector<std::string> {}, std::vector<std::string> { "fr-FR", "en-US" } }) {
        SCOPED_TRACE(languages.size());
        const Summarizer summarizer { languages };
        // Visits the standalone image reader and the copies held by the three readers that also
        // recognize text. Pointers are used so that the fields themselves are checked; a language
        // list that failed to reach one of them shows up here.
        for (const ImageSummarizer* ocr :
            { &summarizer.image, &summarizer.pdf.ocr, &summarizer.quickLook.ocr, &summarizer.video.ocr }) {
            EXPECT_EQ(ocr->recognitionLanguages, languages);
            EXPECT_EQ(ocr->maxLabels, 5);
            EXPECT_EQ(ocr->minLabelConfidence, 0.3);
        }
        EXPECT_EQ(summarizer.pdf.scanThreshold, 20);
        // 50 × 1024 × 1024 bytes. The Quick Look bound below is 200 × 1024 × 1024.
        EXPECT_EQ(summarizer.document.maxFileBytes, 52428800);
        EXPECT_EQ(summarizer.quickLook.timeout, std::chrono::seconds(8));
        EXPECT_EQ(summarizer.quickLook.maxFileSize, 209715200);
        // The speech locales are fixed, whatever the recognition languages.
        for (const AudioSummarizer* audio : { &summarizer.audio, &summarizer.video.audio }) {
            EXPECT_EQ(audio->locales, (std::vector<std::string> { "fr_FR", "en_US" }));
            EXPECT_EQ(audio->transcriptionWindow, 60.0);
            EXPECT_EQ(audio->transcriptionTimeout, 20.0);
        }
        EXPECT_EQ(summarizer.video.timeout, 30.0);
    }
}

} // namespace
} // namespace lumaro

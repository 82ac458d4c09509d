// A stopped job ends with CancellationError in every reader, whether the stop came before
// the reading or during it: never a summary made of what was gathered until then, never an
// unreadable file.
#include "extraction/Summarizer.h"
#include "platform/CancellationError.h"
#include "platform/SpeechRecognizer.h"
#include "support/ExternalTool.h"
#include "support/FileTestHelpers.h"
#include "support/MediaFixtures.h"
#include "support/OfficeFixtures.h"
#include "support/PdfWriter.h"
#include "support/ThumbnailerFixtures.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// A recogniser that hears nothing; the job is stopped while it is being fed, as a user's
// pause or quit would stop it.
struct StoppingRecognizer final : SpeechRecognizer {
    // The session keeps its own stop_source member, which startSession overwrites with the
    // recogniser's, so a request made here is seen by whoever holds a token from the recogniser.
    struct StoppingSession final : Session {
        std::stop_source job;
        // The first samples fed are enough to stop the job. The call then returns normally, so
        // nothing but the token tells the reader about the stop.
        void feed(std::span<const std::int16_t>, std::stop_token) override { job.request_stop(); }
        // Gives a word even after the stop, so a reader that forgot to look at its token would
        // return a summary and fail the test instead of throwing.
        std::vector<std::string> finish(std::stop_token) override { return { "entendu" }; }
    };
    std::stop_source job;
    bool isAvailable() const override { return true; }
    std::vector<std::string> installedLocales() const override { return { "fr_FR" }; }
    std::optional<std::string> supportedLocale(std::string_view) const override { return "fr_FR"; }
    std::unique_ptr<Session> startSession(std::string_view) const override
    {
        auto session = std::make_unique<StoppingSession>();
        // Copies of a stop_source share one stop state; a session left with its own default one
        // would stop a job that nobody watches.
        session->job = job;
        return session;
    }
};

class ReaderCancellation : public ::testing::Test {
protected:
    testing::TestDataFolders data; // no thumbnailer of the machine takes part
    Summarizer summarizer { { "fr-FR", "en-US" } };

    fs::path write(const std::string& name, const std::string& content)
    {
        const auto file = data.scratch() / name;
        testing::writeFile(file, content);
        return file;
    }
};

TEST_F(ReaderCancellation, AStoppedTokenEndsEveryReaderWithCancellation)
{
    using Read = std::function<ContentSummary(const fs::path&, std::stop_token)>;
    // Pairs one reader with a file it can read; the name only labels a failure through
    // SCOPED_TRACE.
    struct Case {
        const char* name;
        fs::path file;
        Read read;
    };
    const auto pdf = data.scratch() / "facture.pdf";
    ASSERT_TRUE(testing::writePdf(pdf, { .pages = { { .lines = { "Facture du mois de mars 2026 pour le client" } } } }));
    const auto png = data.scratch() / "capture.png";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "64x48", "xc:white", png.string() }));
    const auto movie = testing::ffmpeg(data.scratch() / "film.mp4",
        { "-f", "lavfi", "-i", "color=c=white:s=64x48:r=5:d=1", "-pix_fmt", "yuv420p" });
    const auto sound = testing::ffmpeg(data.scratch() / "voix.m4a", { "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac" });
    const auto notes = write("notes.txt", "Compte rendu du conseil\n");
    const auto mail = write("message.eml", "From: a@b.c\r\nSubject: Salut\r\n\r\nCorps du message\r\n");
    const auto slides = data.scratch() / "projet.pptx";
    testing::ZipWriter {}.add("ppt/slides/slide1.xml", testing::slideXml(testing::slideParagraph("Projet annuel de la direction")))
        .write(slides);

    const Summarizer& s = summarizer;
    // The lambdas hold s by reference, which is fine because they are called only inside this
    // test. The same notes file goes once through the router and once straight to the document
    // reader.
    const Case cases[] = {
        { "router", notes, [&](const fs::path& f, std::stop_token t) { return s.summarize(f, t); } },
        { "pdf", pdf, [&](const fs::path& f, std::stop_token t) { return s.pdf.summarize(f, t); } },
        { "image", png, [&](const fs::path& f, std::stop_token t) { return s.image.summarize(f, t); } },
        { "email", mail, [&](const fs::path& f, std::stop_token t) { return s.email.summarize(f, t); } },
        { "quickLook", slides, [&](const fs::path& f, std::stop_token t) { return s.quickLook.summarize(f, t); } },
        { "video", movie, [&](const fs::path& f, std::stop_token t) { return s.video.summarize(f, t); } },
        { "audio", sound, [&](const fs::path& f, std::stop_token t) { return s.audio.summarize(f, t); } },
        { "document", notes, [&](const fs::path& f, std::stop_token t) { return s.document.summarize(f, t); } },
    };
    // One source serves all the cases, since a stop request is never taken back.
    std::stop_source stopped;
    stopped.request_stop();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty token can never be stopped, so this read shows that the fixture is readable.
        // Without it, the throw expected next could not be pinned on the stop alone.
        ASSERT_NO_THROW((void)c.read(c.file, {}));
        EXPECT_THROW((void)c.read(c.file, stopped.get_token()), CancellationError);
    }
}

TEST_F(ReaderCancellation, AStopDuringTheTranscriptionIsNoEmptyTranscript)
{
    const auto sound = testing::ffmpeg(data.scratch() / "voix.m4a", { "-f", "lavfi", "-i", "sine=duration=2", "-c:a", "aac" });
    // The second input gives the film a sound track. The stop comes only from feed, so a silent
    // film would never trigger it.
    const auto movie = testing::ffmpeg(data.scratch() / "film.mp4",
        { "-f", "lavfi", "-i", "color=c=white:s=64x48:r=5:d=2", "-f", "lavfi", "-i", "sine=duration=2", "-shortest",
            "-pix_fmt", "yuv420p" });
    for (const auto& file : { sound, movie }) {
        SCOPED_TRACE(file.filename().string());
        // A new recogniser for each file: with a shared one, the film would start with a token
        // already stopped by the sound file, and the stop would no longer fall during the reading.
        auto recognizer = std::make_shared<StoppingRecognizer>();
        Summarizer reader = summarizer;
        reader.audio.recognizer = recognizer;
        // Far longer than two seconds of sound should need, so that the time limit does not end
        // the transcription before the stop does.
        reader.audio.transcriptionTimeout = 300;
        // Comes after the recogniser and the time limit are set, so that the film's sound is read
        // with both.
        reader.video.audio = reader.audio;
        reader.video.timeout = 300;
        EXPECT_THROW((void)reader.summarize(file, recognizer->job.get_token()), CancellationError);
    }
}

TEST_F(ReaderCancellation, AStopWhileTheThumbnailIsMadeIsNoMissingThumbnail)
{
    // Marker file: the thumbnailer script creates it as its first act, and the stopper thread
    // waits for it.
    const auto started = data.scratch() / "started";
    // The script sleeps for 30 seconds after touching the marker, so it is still at work when the
    // stop arrives, which the stopper notices within about 10 ms.
    data.installThumbnailer(data.system(), "lent",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation;", "%i %o",
        "touch '" + started.string() + "'\nsleep 30");
    testing::ZipWriter zip;
    zip.add("ppt/slides/slide1.xml", testing::slideXml(testing::slideParagraph("Titre")));
    // With a title and a slide text the deck has content besides its thumbnail, so a reader that
    // took the stop for a missing thumbnail could still return a summary. The test demands the
    // error instead.
    zip.add("docProps/core.xml", testing::corePropertiesXml("<dc:title>Plan de formation</dc:title>"));
    const auto file = data.scratch() / "formation.pptx";
    zip.write(file);

    QuickLookSummarizer reader = summarizer.quickLook;
    // Well above the script's 30 seconds, so the reader's own limit cannot be what ends the wait.
    reader.timeout = std::chrono::minutes(5);
    // Declared before the thread that refers to it, so the thread is joined before this source is
    // destroyed.
    std::stop_source job;
    // Stops the job once the thumbnailer runs; a file tells when, no clock does.
    std::jthread stopper([&](std::stop_token own) {
        // The jthread's destructor requests a stop and joins. Checking that token lets the loop
        // end even if the thumbnailer never starts; otherwise the join would wait forever.
        while (!own.stop_requested() && !fs::exists(started))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        job.request_stop();
    });
    EXPECT_THROW((void)reader.summarize(file, job.get_token()), CancellationError);
}

} // namespace
} // namespace lumaro

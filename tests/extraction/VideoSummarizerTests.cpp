/*
 * Runs the video reader on small movies made by ffmpeg, with a fake speech recognizer in place of
 * a real one. The tests follow a summary in two stages: base facts such as duration, date and
 * format name, then a pass over the frames and the sound track that adds size, text and
 * transcript. When the pass exceeds its bound, its findings are dropped and the base facts stay.
 * The fake is shared between test and reader, so its counters tell afterwards whether
 * transcription took place.
 */
#include "extraction/VideoSummarizer.h"

#include "extraction/SummarizerError.h"
#include "platform/FileDates.h"
#include "support/FakeSpeechRecognizer.h"
#include "support/MediaFixtures.h"
#include "support/TemporaryFolder.h"
#include "text/Dates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace lumaro {
namespace {

using testing::FakeSpeechRecognizer;
using testing::ffmpeg;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

// The caller keeps its own pointer to the fake and can read the counters once the summary is done.
// A test that needs shorter bounds has to set them on the returned reader, since both are raised
// to 300 here.
VideoSummarizer readerWith(std::shared_ptr<FakeSpeechRecognizer> fake)
{
    AudioSummarizer audio;
    audio.recognizer = std::move(fake);
    // Generous bounds: a loaded machine under the sanitizers is slow; the bound has its own test.
    audio.transcriptionTimeout = 300;
    VideoSummarizer reader(ImageSummarizer({ "fr-FR", "en-US" }), audio);
    reader.timeout = 300;
    return reader;
}

// Builds the ffmpeg arguments for a four-second test picture, with or without a tone. Order
// matters: ffmpeg applies options to the file that follows them, so the inputs come first and the
// output options, including the caller's extra ones, come after.
std::vector<std::string> testVideo(const std::vector<std::string>& extra, bool withSound)
{
    std::vector<std::string> arguments { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=4" };
    if (withSound)
        arguments.insert(arguments.end(), { "-f", "lavfi", "-i", "sine=frequency=500:duration=4", "-shortest" });
    arguments.insert(arguments.end(), { "-pix_fmt", "yuv420p" });
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

TEST(VideoSummarizerTest, readsDurationDateSizeAndFormat)
{
    TemporaryFolder folder;
    // The upper-case extension checks that the name is accepted in any case, and creation_time is
    // what the date below must come from.
    const auto movie = ffmpeg(folder / "Vacances.MOV", testVideo({ "-metadata", "creation_time=2022-08-15T18:30:00Z" }, false));
    auto fake = std::make_shared<FakeSpeechRecognizer>();
    // A result is ready on purpose: if the recognizer were asked despite the missing sound track,
    // it would have something to return.
    fake->results = { "never asked" };
    const auto summary = readerWith(fake).summarize(movie);

    EXPECT_EQ(summary.kind, ContentSummary::Kind::video);
    ASSERT_TRUE(summary.duration);
    // The tolerance is two frames, as one frame lasts 0.1 s at 10 frames a second.
    EXPECT_NEAR(*summary.duration, 4.0, 0.2);
    EXPECT_EQ(summary.date, text::makeDate(2022, 8, 15, "UTC", 18, 30, 0));
    EXPECT_EQ(summary.formatName, "MOV");
    EXPECT_EQ(summary.pixelWidth, 320);
    EXPECT_EQ(summary.pixelHeight, 240);
    // No sound track: no transcription at all.
    EXPECT_FALSE(summary.textFromSpeech);
    EXPECT_EQ(fake->counters->sessions.load(), 0);
    EXPECT_EQ(summary.documentTitle, std::nullopt);
    EXPECT_EQ(summary.period, std::nullopt);
}

TEST(VideoSummarizerTest, theSoundTrackIsTranscribedAfterTheFrames)
{
    TemporaryFolder folder;
    // Without an extension ffmpeg cannot tell the container from the name, hence -f mp4. The same
    // missing extension leaves formatName empty below.
    const auto movie = ffmpeg(folder / "clip", testVideo({ "-f", "mp4" }, true));
    auto fake = std::make_shared<FakeSpeechRecognizer>();
    // The spaces must be trimmed and the empty result dropped; otherwise the last line would be "
    // bonjour " or "".
    fake->results = { " bonjour ", "" };
    const auto summary = readerWith(fake).summarize(movie);
    ASSERT_FALSE(summary.lines.empty());
    EXPECT_EQ(summary.lines.back(), "bonjour");
    EXPECT_TRUE(summary.textFromSpeech);
    EXPECT_GT(fake->counters->samples.load(), 0);
    EXPECT_EQ(summary.formatName, std::nullopt);
    // No creation date in the file: the file's own date.
    EXPECT_EQ(summary.date, FileDates::date(movie));
}

TEST(VideoSummarizerTest, framesTextEntersOnceThenTheTranscript)
{
    const auto font = testing::drawTextFont();
    if (font.empty())
        GTEST_SKIP() << "no font for drawtext";
    TemporaryFolder folder;
    // One line all along, a second one from the middle on: frames at 10, 35, 65 and 90 %.
    const std::string draw = "drawtext=fontfile=" + font.string() + ":fontsize=48:fontcolor=black:x=40:";
    // In four seconds the sampled frames fall at 0.4, 1.4, 2.6 and 3.6 s. The first line is in all
    // four, the second only in the last two because it starts at 2 s, yet each may enter the
    // summary once.
    const auto movie = ffmpeg(folder / "facture.mp4",
        { "-f", "lavfi", "-i",
            "color=c=white:s=640x360:r=10:d=4," + draw + "y=60:text='FACTURE MARS'," + draw
                + "y=200:text='Total 42 euros':enable='gte(t\\,2)'",
            "-f", "lavfi", "-i", "sine=duration=4", "-shortest", "-pix_fmt", "yuv420p" });
    auto fake = std::make_shared<FakeSpeechRecognizer>();
    // Equal to a frame line, and added all the same.
    fake->results = { "FACTURE MARS" };
    const auto summary = readerWith(fake).summarize(movie);

    EXPECT_TRUE(summary.textFromOCR);
    EXPECT_TRUE(summary.textFromSpeech);
    EXPECT_EQ(summary.pixelWidth, 640);
    EXPECT_EQ(summary.pixelHeight, 360);
    // The two frame lines plus the transcript make three. More is allowed, because text
    // recognition may return extra lines.
    ASSERT_GE(summary.lines.size(), 3u);
    EXPECT_EQ(summary.lines.back(), "FACTURE MARS");
    // The transcript comes last and repeats a frame line, so it is cut off before counting; left
    // in, "FACTURE MARS" would count twice.
    const std::vector<std::string> frameLines(summary.lines.begin(), summary.lines.end() - 1);
    for (const char* expected : { "FACTURE MARS", "Total 42 euros" })
        EXPECT_EQ(std::count(frameLines.begin(), frameLines.end(), expected), 1) << expected;
    const auto first = std::find(frameLines.begin(), frameLines.end(), "FACTURE MARS");
    const auto later = std::find(frameLines.begin(), frameLines.end(), "Total 42 euros");
    EXPECT_LT(first, later) << "lines keep the place of their first appearance";
}

TEST(VideoSummarizerTest, aRotatedPortraitVideoIsTallerThanWide)
{
    TemporaryFolder folder;
    const auto landscape = ffmpeg(folder / "landscape.mp4", testVideo({}, false));
    // Copying the stream leaves the stored frames at 320 by 240. Only the rotation can make the
    // summary report 240 by 320.
    const auto portrait = ffmpeg(folder / "portrait.mp4", { "-i", landscape.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90" });
    const auto summary = readerWith(std::make_shared<FakeSpeechRecognizer>()).summarize(portrait);
    EXPECT_EQ(summary.pixelWidth, 240);
    EXPECT_EQ(summary.pixelHeight, 320);
}

TEST(VideoSummarizerTest, screenRecordingsAreNamedSo)
{
    TemporaryFolder folder;
    // Encoded once and copied under each name, so the bytes are MP4 even in the .webm and .mov
    // files. Differences in formatName can come only from the names.
    const auto source = ffmpeg(folder / "source.mp4", { "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-pix_fmt", "yuv420p" });
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases {
        { "Screencast from 2024-05-01 10-00-00.webm", "enregistrement d'écran" },
        { "Enregistrement de l'écran 2024-05-01.mov", "enregistrement d'écran" },
        { "Screen Recording 2024-05-01 at 10.00.00.mp4", "enregistrement d'écran" },
        { "anniversaire.mp4", "MP4" },
        { "anniversaire.Mp4", "MP4" },
    };
    for (const auto& [name, format] : cases) {
        SCOPED_TRACE(name);
        // Overwriting matters where file names ignore case: there anniversaire.mp4 and
        // anniversaire.Mp4 are the same file, and a plain copy would throw.
        fs::copy_file(source, folder / name, fs::copy_options::overwrite_existing);
        const auto summary = readerWith(std::make_shared<FakeSpeechRecognizer>()).summarize(folder / name);
        EXPECT_EQ(summary.formatName, format);
        EXPECT_EQ(summary.kind, ContentSummary::Kind::video);
    }
}

TEST(VideoSummarizerTest, aPassPastTheTimeoutLeavesTheBaseSummary)
{
    TemporaryFolder folder;
    const auto movie = ffmpeg(folder / "long.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=4", "-f", "lavfi", "-i", "sine=duration=4",
            "-shortest", "-pix_fmt", "yuv420p", "-metadata", "creation_time=2022-08-15T18:30:00Z" });
    auto fake = std::make_shared<FakeSpeechRecognizer>();
    fake->hangs = true;
    fake->results = { "too late" };
    VideoSummarizer reader = readerWith(fake);
    // Only the video's bound can end this transcription; the pass never finishes by itself.
    reader.audio.transcriptionTimeout = 600;
    reader.timeout = 2.0;
    const auto summary = reader.summarize(movie);

    // Wherever the pass was when the time ran out (frames or the hanging transcription),
    // nothing it found is kept.
    EXPECT_LE(fake->counters->stopsSeen.load(), 1);
    EXPECT_TRUE(summary.lines.empty());
    EXPECT_TRUE(summary.labels.empty());
    EXPECT_EQ(summary.pixelWidth, std::nullopt);
    EXPECT_EQ(summary.pixelHeight, std::nullopt);
    EXPECT_FALSE(summary.textFromOCR);
    EXPECT_FALSE(summary.textFromSpeech);
    // From here on the base facts are checked: they must survive although the pass was given up.
    EXPECT_EQ(summary.kind, ContentSummary::Kind::video);
    EXPECT_TRUE(summary.duration);
    EXPECT_EQ(summary.date, text::makeDate(2022, 8, 15, "UTC", 18, 30, 0));
    EXPECT_EQ(summary.formatName, "MP4");
}

TEST(VideoSummarizerTest, whatIsNotAMovieIsUnreadable)
{
    TemporaryFolder folder;
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // reader opens the file.
    std::ofstream(folder / "garbage.mov") << std::string(10000, 'G');
    const auto whole = ffmpeg(folder / "whole.mp4", testVideo({}, true));
    {
        // A plain mp4 keeps its index at the end; half the file has none.
        std::ifstream in(whole, std::ios::binary);
        const std::string bytes { std::istreambuf_iterator<char>(in), {} };
        std::ofstream(folder / "truncated.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const auto reader = readerWith(std::make_shared<FakeSpeechRecognizer>());
    for (const char* name : { "garbage.mov", "truncated.mp4" }) {
        SCOPED_TRACE(name);
        try {
            (void)reader.summarize(folder / name);
            // Unlike ADD_FAILURE, FAIL leaves the test at once, so a first file that is accepted
            // keeps the second from being tried.
            FAIL() << "no error";
        } catch (const SummarizerError& error) {
            EXPECT_EQ(error, SummarizerError::unreadable(folder / name));
        }
    }
}

} // namespace
} // namespace lumaro

/*
 * Checks how an audio file becomes a summary of tags, date, duration and, where needed,
 * transcribed speech. Speech is recognised unless the tags give both a usable title and an artist.
 * Most tests make small files with ffmpeg and plug in a fake recogniser, whose counters show
 * whether a session ran and whether samples reached it. Two tests use the real recogniser and are
 * skipped when its English model is not installed.
 */
#include "extraction/AudioSummarizer.h"

#include "extraction/OpenedFile.h"
#include "extraction/SummarizerError.h"
#include "platform/FileDates.h"
#include "support/FakeSpeechRecognizer.h"
#include "support/MediaFixtures.h"
#include "support/TemporaryFolder.h"
#include "text/Dates.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumaro {
namespace {

using testing::FakeSpeechRecognizer;
using testing::ffmpeg;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

// Takes one file of the model as proof that it is installed, so that tests can skip instead of
// failing.
bool englishModelInstalled() { return fs::exists(fs::path(pocketSphinxModelRoot) / "en-us" / "en-us" / "mdef"); }

// A second of tone in an m4a with the given tags ("key=value").
fs::path taggedTone(const fs::path& file, const std::vector<std::string>& tags)
{
    // Each tag gets a "-metadata" flag of its own; with no tags the file carries none of ours.
    std::vector<std::string> arguments { "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac" };
    for (const auto& tag : tags) {
        arguments.push_back("-metadata");
        arguments.push_back(tag);
    }
    return ffmpeg(file, arguments);
}

// The caller keeps its own shared pointer to the fake, so the counters can still be read after a
// temporary reader is gone.
AudioSummarizer withFake(std::shared_ptr<FakeSpeechRecognizer> fake)
{
    AudioSummarizer reader;
    reader.recognizer = std::move(fake);
    reader.transcriptionTimeout = 300; // a loaded machine is slow; the bound has its own test
    return reader;
}

TEST(AudioSummarizerTest, titleAndArtistMeanNoTranscription)
{
    TemporaryFolder folder;
    // The spaces around title and artist are there on purpose: they must be trimmed in the
    // summary.
    const auto file = taggedTone(folder / "note.m4a",
        { "title=  Réunion budget ", "artist= Marie Dupont ", "album=Archives 2024", "creation_time=2020-01-02T03:04:05Z" });
    auto fake = std::make_shared<FakeSpeechRecognizer>();
    // Would turn up in the lines if speech were recognised after all.
    fake->results = { "should not appear" };
    const auto summary = withFake(fake).summarize(file);

    EXPECT_EQ(summary.kind, ContentSummary::Kind::audio);
    EXPECT_EQ(summary.lines, (std::vector<std::string> { "Artiste : Marie Dupont", "Album : Archives 2024" }));
    EXPECT_EQ(summary.documentTitle, "Réunion budget");
    EXPECT_FALSE(summary.textFromSpeech);
    EXPECT_EQ(fake->counters->sessions.load(), 0);
    // The creation_time tag wins over the date of the file, which was written just now.
    EXPECT_EQ(summary.date, text::makeDate(2020, 1, 2, "UTC", 3, 4, 5));
    // Stops the test before the next line reads an empty optional.
    ASSERT_TRUE(summary.duration);
    EXPECT_GT(*summary.duration, 0.5);
    EXPECT_EQ(summary.formatName, "M4A");
    EXPECT_FALSE(summary.textFromOCR);
    EXPECT_TRUE(summary.labels.empty());
}

TEST(AudioSummarizerTest, anUnusableTitleOrNoArtistMeansTranscription)
{
    // The label and tags go in; title and lines are what must come out. An empty title means that
    // the tag was refused.
    struct Case {
        const char* label;
        std::vector<std::string> tags;
        std::optional<std::string> title;
        std::vector<std::string> lines;
    };
    // A generic title or one of two letters is refused, so speech is recognised even with an
    // artist; "Abc", with three, is kept. A good title without an artist still leads to a
    // transcription, and the title is kept beside it. Tag lines come before the spoken ones.
    const std::vector<Case> cases {
        { "generic title", { "title=Untitled", "artist=Marie" }, std::nullopt, { "Artiste : Marie", "bonjour", "le monde" } },
        { "two letters", { "title=Ok", "artist=Marie" }, std::nullopt, { "Artiste : Marie", "bonjour", "le monde" } },
        { "three letters", { "title=Abc" }, "Abc", { "bonjour", "le monde" } },
        { "album, no artist", { "title=Réunion budget", "album=Archives" }, "Réunion budget",
            { "Album : Archives", "bonjour", "le monde" } },
        { "blank values", { "title=   ", "artist=  ", "album= " }, std::nullopt, { "bonjour", "le monde" } },
    };
    TemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto file = taggedTone(folder / "case.m4a", c.tags);
        // A new fake for each case, so its counters start again from zero.
        auto fake = std::make_shared<FakeSpeechRecognizer>();
        // Blank results add no line; the others are trimmed.
        fake->results = { "  bonjour ", "", "  \n", "le monde" };
        const auto summary = withFake(fake).summarize(file);
        EXPECT_EQ(summary.documentTitle, c.title);
        EXPECT_EQ(summary.lines, c.lines);
        EXPECT_TRUE(summary.textFromSpeech);
        // The four results come from a single session, not one session each.
        EXPECT_EQ(fake->counters->sessions.load(), 1);
        EXPECT_GT(fake->counters->samples.load(), 0);
    }
}

TEST(AudioSummarizerTest, englishSpeechIsTranscribed)
{
    if (!englishModelInstalled())
        GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    TemporaryFolder folder;
    const auto wav = testing::speechWav(folder / "memo.wav", "en-us",
        "Hello world. This is a test of the speech recognition system. The weather is nice today.");
    // Tagged with an artist but no title, which makes the summary need a transcription and puts
    // one known line in front of it.
    const auto m4a = ffmpeg(folder / "memo.m4a", { "-i", wav.string(), "-c:a", "aac", "-metadata", "artist=Paul" });

    // A loaded test machine under the sanitizers recognises slowly; the bound has its own test.
    AudioSummarizer reader;
    reader.transcriptionTimeout = 300;
    const auto summary = reader.summarize(m4a);
    EXPECT_TRUE(summary.textFromSpeech);
    // The artist line and at least one line of speech; the reads below depend on it.
    ASSERT_GE(summary.lines.size(), 2u);
    EXPECT_EQ(summary.lines.front(), "Artiste : Paul");
    std::string transcript;
    // Starts at 1 to leave out the artist line. The space keeps the last word of one line from
    // running into the first of the next.
    for (std::size_t i = 1; i < summary.lines.size(); ++i)
        transcript += " " + summary.lines[i];
    int found = 0;
    for (const char* word : { "hello", "world", "test", "speech", "recognition", "system", "weather", "today" })
        found += transcript.find(word) != std::string::npos ? 1 : 0;
    // Synthetic speech is recognised roughly: some of its words, never the sentence.
    EXPECT_GE(found, 1) << transcript;
    // No creation date in the file: the file's own date.
    EXPECT_EQ(summary.date, FileDates::date(m4a));
}

TEST(AudioSummarizerTest, noTranscriptWithoutSpeechOrWithoutAModel)
{
    if (!englishModelInstalled())
        GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    TemporaryFolder folder;
    // The file has no extension, so its WAV format is forced here. That is also why no format name
    // is expected below, though the content is WAV.
    const auto silence = ffmpeg(folder / "silence", { "-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-t", "3", "-f", "wav" });
    const auto speech = testing::speechWav(folder / "parole.wav", "fr", "Bonjour à tous, ceci est un essai de dictée.");

    AudioSummarizer reader;
    reader.transcriptionTimeout = 300;
    const auto quiet = reader.summarize(silence);
    EXPECT_TRUE(quiet.lines.empty());
    EXPECT_FALSE(quiet.textFromSpeech);
    EXPECT_EQ(quiet.formatName, std::nullopt);

    // French alone, and no French model installed: nothing is recognised, nothing fetched.
    AudioSummarizer french;
    french.locales = { "fr_FR" };
    // With a French model the speech could be recognised, and the two checks below would no longer
    // hold.
    if (makePocketSphinxRecognizer()->supportedLocale("fr_FR"))
        GTEST_SKIP() << "a French model is installed";
    EXPECT_TRUE(french.transcribe(speech, openedFile(speech)).empty());
    EXPECT_FALSE(french.summarize(speech).textFromSpeech);
}

TEST(AudioSummarizerTest, choosesTheFirstInstalledPreferredLocale)
{
    FakeSpeechRecognizer fake;
    fake.installed = "en_US";
    using Locales = std::vector<std::string>;
    // French is preferred but not installed, so the next choice is taken.
    EXPECT_EQ(AudioSummarizer::installedLocale(Locales { "fr_FR", "en_US" }, fake), "en_US");
    // The same language is enough: en_GB is served by en_US, and the result is the installed
    // locale, not the one asked for.
    EXPECT_EQ(AudioSummarizer::installedLocale(Locales { "en_GB" }, fake), "en_US");
    // Without a common language there is no fallback to whatever is installed.
    EXPECT_EQ(AudioSummarizer::installedLocale(Locales { "fr_FR" }, fake), std::nullopt);
    EXPECT_EQ(AudioSummarizer::installedLocale(Locales {}, fake), std::nullopt);
    fake.available = false;
    // The locale matches, but a recogniser that is not available offers none.
    EXPECT_EQ(AudioSummarizer::installedLocale(Locales { "en_US" }, fake), std::nullopt);
}

TEST(AudioSummarizerTest, aHangingRecogniserEndsAtTheTimeout)
{
    TemporaryFolder folder;
    // No title and no artist, so summarize() below has to try a transcription too.
    const auto file = taggedTone(folder / "tone.m4a", {});
    auto fake = std::make_shared<FakeSpeechRecognizer>();
    fake->hangs = true;
    fake->results = { "partial words" };
    AudioSummarizer reader = withFake(fake);
    // Replaces the long timeout set by withFake.
    reader.transcriptionTimeout = 0.3;
    // The stand-in only returns once it is told to stop, so returning at all shows the bound.
    EXPECT_TRUE(reader.transcribe(file, openedFile(file)).empty());
    // Read before summarize(), which starts another session and could add to the count.
    EXPECT_EQ(fake->counters->stopsSeen.load(), 1);
    const auto summary = reader.summarize(file);
    // A transcription cut short is dropped whole: "partial words" must not reach the lines.
    EXPECT_TRUE(summary.lines.empty());
    EXPECT_FALSE(summary.textFromSpeech);
}

TEST(AudioSummarizerTest, whatIsNotAudioIsUnreadable)
{
    TemporaryFolder folder;
    // The name says mp3 but the bytes are not audio. The temporary stream closes at the end of
    // this statement, so the file is complete before it is read.
    std::ofstream(folder / "garbage.mp3") << std::string(4096, '\x17');
    try {
        (void)AudioSummarizer {}.summarize(folder / "garbage.mp3");
        // Reached only if nothing was thrown. EXPECT_THROW would check the type alone, while the
        // catch below compares the error itself, path included.
        FAIL() << "no error";
    } catch (const SummarizerError& error) {
        EXPECT_EQ(error, SummarizerError::unreadable(folder / "garbage.mp3"));
    }
    EXPECT_THROW((void)AudioSummarizer {}.summarize(folder / "missing.m4a"), SummarizerError);
}

TEST(AudioSummarizerTest, aFileWithoutAudioTrackHasNoTranscript)
{
    TemporaryFolder folder;
    // A test picture for video and no sound input, so the file is valid media without an audio
    // track.
    const auto movie = ffmpeg(folder / "silent.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-pix_fmt", "yuv420p" });
    auto fake = std::make_shared<FakeSpeechRecognizer>();
    // Would be returned if a recognition session were fed nothing and its results used anyway.
    fake->results = { "phantom" };
    EXPECT_TRUE(withFake(fake).transcribe(movie, openedFile(movie)).empty());
    EXPECT_EQ(fake->counters->samples.load(), 0);
}

} // namespace
} // namespace lumaro

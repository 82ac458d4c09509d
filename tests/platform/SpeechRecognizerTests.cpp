/*
 * Tests the PocketSphinx recogniser in two ways: locale lookup against temporary model folders
 * filled with one-byte files, and real recognition of audio generated during the test. Recognition
 * goes through recognise(), which opens a session and a media file, feeds the decoded samples to
 * the session and returns the lines it finishes with. The tests that need the English model skip
 * themselves when its mdef file is absent.
 */
#include "platform/SpeechRecognizer.h"

#include "platform/MediaFile.h"
#include "support/MediaFixtures.h"
#include "support/TemporaryFolder.h"
#include "text/Unicode.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumaro {
namespace {

using testing::TemporaryFolder;
namespace fs = std::filesystem;

bool englishModelInstalled() { return fs::exists(fs::path(pocketSphinxModelRoot) / "en-us" / "en-us" / "mdef"); }

std::vector<std::string> recognise(const SpeechRecognizer& recognizer, const fs::path& file)
{
    // EXPECT with an early return stands in for ASSERT, which GoogleTest allows only in functions
    // returning void.
    auto session = recognizer.startSession("en_US");
    EXPECT_TRUE(session);
    if (!session)
        return {};
    auto media = MediaFile::open(file);
    EXPECT_TRUE(media);
    if (!media)
        return {};
    media->decodeAudio(0, [&](std::span<const std::int16_t> samples) { session->feed(samples, {}); });
    return session->finish({});
}

TEST(SpeechRecognizerTest, localesAreTheModelFoldersPresent)
{
    TemporaryFolder root;
    // A complete model and one that lacks its dictionary.
    for (const char* name : { "de-de", "it-it" }) {
        fs::create_directories(root / name / name);
        std::ofstream(root / name / name / "mdef") << "x";
        std::ofstream(root / name / (std::string(name) + ".lm.bin")) << "x";
    }
    std::ofstream(root / "de-de" / "cmudict-de-de.dict") << "x";
    const auto recognizer = makePocketSphinxRecognizer(root.path());
    EXPECT_EQ(recognizer->installedLocales(), std::vector<std::string> { "de_DE" });

    // Only de-de is complete, so de-AT and plain de fall back to de_DE by language, while it_IT
    // gets nothing although its folder exists.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases {
        { "de_DE", "de_DE" }, { "de-AT", "de_DE" }, { "de", "de_DE" }, { "it_IT", std::nullopt },
        { "fr_FR", std::nullopt }, { "", std::nullopt },
    };
    for (const auto& [requested, expected] : cases) {
        SCOPED_TRACE(requested);
        EXPECT_EQ(recognizer->supportedLocale(requested), expected);
    }
    // A missing root gives an empty list and a null session, not an exception.
    EXPECT_TRUE(makePocketSphinxRecognizer(root / "nowhere")->installedLocales().empty());
    EXPECT_FALSE(makePocketSphinxRecognizer(root / "nowhere")->startSession("de_DE"));
}

TEST(SpeechRecognizerTest, debianEnglishModelServesEnglish)
{
    if (!englishModelInstalled())
        GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    const auto recognizer = makePocketSphinxRecognizer();
    const auto installed = recognizer->installedLocales();
    EXPECT_NE(std::find(installed.begin(), installed.end(), "en_US"), installed.end());
    EXPECT_EQ(recognizer->supportedLocale("en_GB"), "en_US");
}

TEST(SpeechRecognizerTest, recognisesSpeechAndNothingInSilence)
{
    if (!englishModelInstalled())
        GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    TemporaryFolder folder;
    const auto speech = testing::speechWav(folder / "speech.wav", "en-us",
        "Hello world. This is a test of the speech recognition system. The weather is nice today.");
    const auto silence = testing::ffmpeg(folder / "silence.wav", { "-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-t", "3" });
    const auto recognizer = makePocketSphinxRecognizer();

    const auto results = recognise(*recognizer, speech);
    ASSERT_FALSE(results.empty());
    std::string all;
    for (const auto& line : results) {
        EXPECT_FALSE(text::trimmedWithNewlines(line).empty());
        // The leading space keeps the last word of one line from running into the first word of
        // the next.
        all += " " + line;
    }
    // Recognition of synthetic speech is approximate: some of the words, not all.
    int found = 0;
    // The search is case-sensitive and accepts substrings; each of the eight words adds at most
    // one, however often it occurs.
    for (const char* word : { "hello", "world", "test", "speech", "recognition", "system", "weather", "today" })
        found += all.find(word) != std::string::npos ? 1 : 0;
    EXPECT_GE(found, 2) << all;

    // Empty here has to mean that nothing was heard: had the session or the file failed to open,
    // recognise() would already have failed the test.
    EXPECT_TRUE(recognise(*recognizer, silence).empty());
}

} // namespace
} // namespace lumaro

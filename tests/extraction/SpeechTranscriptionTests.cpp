#include "extraction/AudioSummarizer.h"
#include "extraction/OpenedFile.h"
#include "extraction/SpeechPauses.h"
#include "extraction/SpeechTranscription.h"

#include "support/ExternalTool.h"
#include "support/TemporaryFolder.h"
#include "text/Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using Samples = std::vector<std::int16_t>;
constexpr std::size_t rate = 16000;

// Speech stand-in: bursts of sound, burst k made of samples of value k, with silence between.
Samples bursts(std::size_t count, double burstSeconds, double pauseSeconds)
{
    Samples samples;
    for (std::size_t k = 1; k <= count; ++k) {
        samples.insert(samples.end(), static_cast<std::size_t>(burstSeconds * rate), static_cast<std::int16_t>(k));
        samples.insert(samples.end(), static_cast<std::size_t>(pauseSeconds * rate), std::int16_t { 0 });
    }
    return samples;
}

// A session that "recognises" each burst it hears as the burst's number, and a burst it hears
// only part of as the number and "partial". Each piece must hold whole bursts only.
class BurstSession final : public SpeechRecognizer::Session {
public:
    explicit BurstSession(std::size_t burstLength) : burstLength_(burstLength) { }
    void feed(std::span<const std::int16_t> samples, std::stop_token) override
    {
        for (const std::int16_t sample : samples) {
            if (sample != current_)
                endBurst();
            current_ = sample;
            ++heard_;
        }
    }
    std::vector<std::string> finish(std::stop_token) override
    {
        endBurst();
        current_ = 0;
        return std::exchange(results_, {});
    }

private:
    void endBurst()
    {
        if (current_ != 0)
            results_.push_back(std::to_string(current_) + (heard_ == burstLength_ ? "" : " partial"));
        heard_ = 0;
    }

    std::size_t burstLength_;
    std::int16_t current_ = 0;
    std::size_t heard_ = 0;
    std::vector<std::string> results_;
};

TEST(SpeechPauses, CutsFallInThePauses)
{
    const Samples speech = bursts(12, 2.3, 0.8);
    const std::size_t period = static_cast<std::size_t>(3.1 * rate);
    const auto inPause = [&](std::size_t offset) { return offset % period >= static_cast<std::size_t>(2.3 * rate); };
    for (const std::size_t parts : { 2u, 3u, 4u, 7u }) {
        SCOPED_TRACE(parts);
        const auto cuts = SpeechPauses::cuts(speech, parts, 2 * rate);
        ASSERT_EQ(cuts.size(), parts - 1);
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_TRUE(inPause(cuts[i])) << cuts[i];
            if (i > 0) {
                EXPECT_GT(cuts[i], cuts[i - 1]);
            }
        }
    }
    // Too short to hold a pause: the middle. An empty or reversed range stays in bounds.
    EXPECT_EQ(SpeechPauses::quietestPoint(speech, 100, 300), 200u);
    EXPECT_EQ(SpeechPauses::quietestPoint(speech, speech.size() + 5, speech.size() + 90), speech.size());
    EXPECT_TRUE(SpeechPauses::cuts(speech, 1, rate).empty());
}

// Whatever the split, every burst is heard once and whole (the lead-ins' words dropped), and
// the results come back in the order of the recording.
TEST(SpeechTranscription, PiecesDecodedSideBySideJoinInTimeOrder)
{
    struct Case {
        const char* label;
        std::size_t sessions;
        std::size_t burstCount;
        std::size_t chunk; // samples per feed call
    };
    const Case cases[] = {
        { "one session, as it comes", 1, 20, 4000 },
        { "four sessions, one round", 4, 18, 1000 },
        { "four sessions, several rounds", 4, 60, 4096 },
        { "two sessions, several rounds", 2, 45, 2500 },
        { "three sessions, short tail", 3, 17, 333 },
        { "two sessions, less than a piece", 2, 3, 8000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Samples speech = bursts(c.burstCount, 2.2, 0.9);
        SpeechTranscription::Sessions sessions;
        for (std::size_t i = 0; i < c.sessions; ++i)
            sessions.push_back(std::make_unique<BurstSession>(static_cast<std::size_t>(2.2 * rate)));
        SpeechTranscription transcription(std::move(sessions));
        for (std::size_t at = 0; at < speech.size(); at += c.chunk)
            transcription.feed(std::span<const std::int16_t>(speech).subspan(at, std::min(c.chunk, speech.size() - at)), {});
        const auto results = transcription.finish({});

        std::vector<std::string> expected;
        for (std::size_t k = 1; k <= c.burstCount; ++k)
            expected.push_back(std::to_string(k));
        EXPECT_EQ(results, expected);
    }
}

TEST(SpeechTranscription, SessionsFollowTheLengthOfSpeech)
{
    const std::size_t most = SpeechTranscription::sessionsFor(std::nullopt);
    EXPECT_GE(most, 1u);
    EXPECT_LE(most, SpeechTranscription::maxSessions);
    const std::pair<std::optional<double>, std::size_t> cases[] = {
        { 0.0, 1 }, { 3.0, 1 }, { 10.0, 1 }, { 12.0, std::min<std::size_t>(2, most) },
        { 30.0, std::min<std::size_t>(3, most) }, { 50.0, std::min<std::size_t>(4, most) }, { 600.0, most },
    };
    for (const auto& [seconds, sessions] : cases) {
        SCOPED_TRACE(*seconds);
        EXPECT_EQ(SpeechTranscription::sessionsFor(seconds), sessions);
    }
}

// --- real speech ---------------------------------------------------------------------------

const fs::path libriVox = "/usr/share/pocketsphinx/test/data/librivox";

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream stream(text::lowercased(text));
    for (std::string word; stream >> word;)
        out.push_back(word);
    return out;
}

// The share of the reference's words that the transcript has right (1 - word error rate).
double wordAccuracy(const std::vector<std::string>& reference, const std::vector<std::string>& heard)
{
    std::vector<std::size_t> row(heard.size() + 1), next(heard.size() + 1);
    for (std::size_t j = 0; j <= heard.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= reference.size(); ++i) {
        next[0] = i;
        for (std::size_t j = 1; j <= heard.size(); ++j)
            next[j] = std::min({ row[j] + 1, next[j - 1] + 1, row[j - 1] + (reference[i - 1] == heard[j - 1] ? 0 : 1) });
        std::swap(row, next);
    }
    return reference.empty() ? 0 : 1.0 - static_cast<double>(row[heard.size()]) / static_cast<double>(reference.size());
}

// The recordings' own transcription, without its sentence marks and utterance names.
std::vector<std::string> libriVoxWords()
{
    std::ifstream file(libriVox / "transcription");
    std::string all;
    for (std::string line; std::getline(file, line);)
        all += " " + line.substr(0, line.find('('));
    std::vector<std::string> spoken = words(all);
    std::erase_if(spoken, [](const std::string& word) { return word == "<s>" || word == "</s>"; });
    return spoken;
}

// Real read speech, longer than one decoder can transcribe within the reader's 20 seconds:
// the Debian test recordings joined twice, about 50 seconds. Runs alone (its suite name
// says so) so that other tests do not take the processors it decodes on.
TEST(LongSpeechSerial, RealSpeechIsTranscribedWithinTheTimeout)
{
    std::vector<std::string> clips;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(libriVox, error)) {
        if (entry.path().extension() == ".wav")
            clips.push_back(entry.path().string());
    }
    if (clips.empty() || !fs::exists(fs::path(pocketSphinxModelRoot) / "en-us" / "en-us" / "mdef"))
        GTEST_SKIP() << "pocketsphinx-testdata or pocketsphinx-en-us is not installed";
    std::sort(clips.begin(), clips.end());
    testing::TemporaryFolder folder;
    const fs::path joined = folder / "lecture.wav";
    std::vector<std::string> sox { "sox" };
    for (int twice = 0; twice < 2; ++twice)
        sox.insert(sox.end(), clips.begin(), clips.end());
    sox.push_back(joined.string());
    ASSERT_TRUE(testing::runTool(sox));

    const AudioSummarizer reader; // the default window and timeout
    const auto lines = reader.transcribe(joined, openedFile(joined));
    ASSERT_FALSE(lines.empty()) << "no transcript within " << reader.transcriptionTimeout << " s";
    std::string transcript;
    for (const auto& line : lines)
        transcript += " " + line;

    const std::vector<std::string> once = libriVoxWords();
    std::vector<std::string> reference = once;
    reference.insert(reference.end(), once.begin(), once.end());
    // pocketsphinx_continuous gets 69 % of these words right on the same file (the pieces
    // with their lead-ins 70 %); decoding in pieces must not cost words.
    EXPECT_GE(wordAccuracy(reference, words(transcript)), 0.67) << transcript;
    // The first words of the recording come first.
    EXPECT_NE(transcript.find("leisure to consider"), std::string::npos) << transcript;
    EXPECT_LT(transcript.find("leisure to consider"), transcript.find("selfish")) << transcript;
}

} // namespace
} // namespace lumaro

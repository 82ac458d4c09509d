// A transcription spread over several recogniser sessions, one per thread, as one decoder
// runs slower than real time on long speech. The samples are gathered in rounds of about
// roundSeconds; each round is cut at pauses into one piece per session, at least partSeconds
// long, the
// pieces are decoded side by side, and their results joined in time order. Each decoder
// first hears the few seconds before its piece, as it would have in one long listening, and
// the words of that lead-in are dropped. With a single session the samples go straight to
// it as they come.
#pragma once

#include "platform/SpeechRecognizer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class SpeechTranscription {
public:
    using Sessions = std::vector<std::unique_ptr<SpeechRecognizer::Session>>;

    // The shortest piece worth a session of its own.
    static constexpr double partSeconds = 10.0;
    // Seconds of speech gathered before decoding them, the reader's whole window.
    static constexpr double roundSeconds = 60.0;
    // Each session holds its own models (some 36 MB for PocketSphinx's English).
    static constexpr std::size_t maxSessions = 4;

    // The sessions worth starting for this many seconds of audio: one per partSeconds, at
    // most maxSessions and the processors available; as many as that when unknown.
    [[nodiscard]] static std::size_t sessionsFor(std::optional<double> seconds);
    // Up to count sessions of the locale, loaded side by side; empty when none starts.
    [[nodiscard]] static Sessions startSessions(const SpeechRecognizer& recognizer, std::string_view locale,
        std::size_t count);

    explicit SpeechTranscription(Sessions sessions);

    void feed(std::span<const std::int16_t> samples, std::stop_token stop);
    // Decodes what is left and gives every result, in time order.
    [[nodiscard]] std::vector<std::string> finish(std::stop_token stop);

private:
    // Decodes samples from roundStart_ on; the samples before it are only heard as lead-in.
    void decodeRound(std::span<const std::int16_t> samples, std::stop_token stop);

    Sessions sessions_;
    // Samples not decoded yet, after the end of the last round (kept for the next one's lead-in).
    std::vector<std::int16_t> pending_;
    std::size_t roundStart_ = 0;
    std::vector<std::string> results_;
};

} // namespace lumaro

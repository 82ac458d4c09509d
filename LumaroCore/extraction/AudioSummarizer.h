// Reads an audio recording: duration, title, artist and album from its metadata, its
// creation date, and, unless the metadata already names a usable title and an artist, a
// transcript of the first minute of speech made on this computer. The transcript counts only
// when it is complete within transcriptionTimeout; past that the work is stopped and the
// transcript is empty. Fails with SummarizerError::unreadable when the file cannot be
// opened as media, and with CancellationError once the caller's stop is asked.
#pragma once

#include "naming/ContentSummary.h"
#include "platform/ContentType.h"
#include "platform/ReadOnlyFile.h"
#include "platform/SpeechRecognizer.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lumaro {

struct AudioSummarizer {
    // The transcription languages, in order of preference.
    std::vector<std::string> locales { "fr_FR", "en_US" };
    // Seconds of audio given to the recogniser; 0 or less means the whole track.
    double transcriptionWindow = 60.0;
    // Seconds allowed for feeding, decoding and recognition together.
    double transcriptionTimeout = 20.0;
    // The speech backend: PocketSphinx over the installed models unless set otherwise.
    std::shared_ptr<const SpeechRecognizer> recognizer = defaultRecognizer();

    [[nodiscard]] static const std::vector<ContentType>& supportedTypes();
    [[nodiscard]] static std::shared_ptr<const SpeechRecognizer> defaultRecognizer();

    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& file, std::stop_token stop = {}) const;
    // The same for a file already opened from `file`: every look at it goes through that one
    // descriptor, whatever the name leads to by now.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& file, const ReadOnlyFile& opened,
        std::stop_token stop = {}) const;
    // The transcript of a media file opened from `file` (audio, or a video's sound track): one
    // line per recognised utterance; empty when no transcription is possible or the time ran
    // out, CancellationError when the caller's stop came first.
    [[nodiscard]] std::vector<std::string> transcribe(const std::filesystem::path& file, const ReadOnlyFile& opened,
        std::stop_token stop = {}) const;

    // The text trimmed, when it can serve as a title: not empty, not generic, 3 letters or more.
    [[nodiscard]] static std::optional<std::string> cleanMetadataTitle(const std::optional<std::string>& text);
    // The first preferred locale whose supported equivalent is installed (that equivalent).
    [[nodiscard]] static std::optional<std::string> installedLocale(const std::vector<std::string>& preferred,
        const SpeechRecognizer& recognizer);

private:
    // Seconds of audio the transcription will hear (the window, or less when the file is
    // shorter), to size the decoders; absent when neither the window nor the file says, 0
    // when the file cannot be opened quickly.
    [[nodiscard]] std::optional<double> speechSeconds(const std::filesystem::path& file, const ReadOnlyFile& opened,
        std::stop_token stop) const;
};

} // namespace lumaro

// Reads a movie: duration, creation date and whether it is a screen recording; then, within
// `timeout` seconds, the text of four frames, labels for one of them and a transcript of the
// sound track. When the time runs out the content pass is stopped and the summary keeps only
// what was known before it (date, duration, format name). Fails with
// SummarizerError::unreadable when the file cannot be opened as media, and with
// CancellationError once the caller's stop is asked: a stop is no timeout.
#pragma once

#include "extraction/AudioSummarizer.h"
#include "extraction/ImageSummarizer.h"
#include "naming/ContentSummary.h"
#include "platform/Bitmap.h"
#include "platform/ContentType.h"
#include "platform/ReadOnlyFile.h"

#include <array>
#include <filesystem>
#include <stop_token>
#include <vector>

namespace lumaro {

struct VideoSummarizer {
    // The recognition engine for frames (languages, label count and threshold).
    ImageSummarizer ocr;
    // The reader whose transcription serves the sound track.
    AudioSummarizer audio;
    // Seconds allowed for the content pass.
    double timeout = 30.0;

    VideoSummarizer(ImageSummarizer ocr, AudioSummarizer audio) : ocr(std::move(ocr)), audio(std::move(audio)) { }

    // Fractions of the duration at which frames are read; the one at index 1 is classified.
    static constexpr std::array<double, 4> framePositions { 0.1, 0.35, 0.65, 0.9 };
    static constexpr std::size_t classifiedFrame = 1;

    [[nodiscard]] static const std::vector<ContentType>& supportedTypes();

    // Opens the file once and reads it as below.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& file, std::stop_token stop = {}) const;
    // Frames and metadata come from the open file; a stop ends it with CancellationError.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& file, const ReadOnlyFile& opened,
        std::stop_token stop = {}) const;
    // At most ocr.maxLabels labels of at least ocr.minLabelConfidence, most confident first.
    // Errors of the classifier are passed on.
    [[nodiscard]] std::vector<ContentSummary::Label> classify(const Bitmap& frame, std::stop_token stop = {}) const;
    // Linux keeps no screen-capture flag: the base name decides.
    [[nodiscard]] static bool isScreenCapture(const std::filesystem::path& file);
};

} // namespace lumaro

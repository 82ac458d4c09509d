// The recognition engine every reader of pictures shares, and the image reader itself.
// A plain value holding the recognition settings. Recognition either returns every line or
// throws (SummarizerError::unreadable for a file that is not a readable picture,
// TextRecognitionError when the engine fails or times out, CancellationError on a stop
// request); classification errors never reach the reader's caller, its cancellation does.
#pragma once

#include "naming/ContentSummary.h"
#include "platform/Bitmap.h"
#include "platform/ImageClassifier.h"
#include "platform/ReadOnlyFile.h"
#include "platform/RecognizedFragment.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lumaro {

struct ImageMetadata;

struct ImageSummarizer {
    // Larger image files are unreadable.
    static constexpr std::size_t maxFileBytes = 209715200;

    std::vector<std::string> recognitionLanguages; // locale identifiers, in priority order
    std::int64_t maxLabels = 5;                     // negative counts as 0
    double minLabelConfidence = 0.3;

    explicit ImageSummarizer(std::vector<std::string> recognitionLanguages, std::int64_t maxLabels = 5,
        double minLabelConfidence = 0.3)
        : recognitionLanguages(std::move(recognitionLanguages)), maxLabels(maxLabels), minLabelConfidence(minLabelConfidence) { }

    // Text lines of an image file, top to bottom.
    [[nodiscard]] std::vector<std::string> recognizeText(const std::filesystem::path& url, std::stop_token stop = {}) const;
    // Text lines of an image in memory (a rendered page, a thumbnail, a video frame).
    [[nodiscard]] std::vector<std::string> recognizeText(const Bitmap& image, std::stop_token stop = {}) const;
    // Fragments in the engine's order, assembled into reading-order lines.
    [[nodiscard]] static std::vector<std::string> lines(const std::vector<RecognizedFragment>& fragments);

    // At most maxLabels labels of an image file, highest confidence first.
    [[nodiscard]] std::vector<ContentSummary::Label> classify(const std::filesystem::path& url, std::stop_token stop = {}) const;
    // The observations that pass minLabelConfidence, highest first, at most maxLabels.
    [[nodiscard]] std::vector<ContentSummary::Label> labels(const std::vector<ImageClassifier::Observation>& observations) const;

    // The image reader: a screenshot, photo or image summary of the file, opened once.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, std::stop_token stop = {}) const;
    // The same from the open file; a stop ends it with CancellationError.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, const ReadOnlyFile& file,
        std::stop_token stop = {}) const;
    [[nodiscard]] static bool isScreenshot(const std::filesystem::path& url, const std::optional<std::string>& userComment);
    // The same decision from metadata already read.
    [[nodiscard]] static bool isScreenshot(const std::filesystem::path& url, const ImageMetadata& metadata);
};

} // namespace lumaro

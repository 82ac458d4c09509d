/*
 * Builds a picture's summary from a single decode: the properties give the kind, size and date,
 * the bitmap gives text and labels, and the recognized lines give the period. Failed recognition
 * ends the summary, while a failed classification costs only the labels. The screenshot test is
 * also offered alone, from a path or from metadata already read.
 */
#include "extraction/ImageSummarizer.h"

#include "extraction/DecodedImage.h"
#include "extraction/ImageMetadata.h"
#include "extraction/OpenedFile.h"
#include "naming/DocumentPeriodExtractor.h"
#include "naming/GenericNameDetector.h"
#include "platform/CancellationError.h"
#include "platform/FileDates.h"
#include "text/Join.h"
#include "text/Unicode.h"

namespace lumaro {

namespace {

// Either sign is enough. The name is tested without its folder and extension.
bool screenshotByCommentOrName(const std::filesystem::path& url, const std::optional<std::string>& userComment)
{
    if (userComment && text::containsIgnoringCase(*userComment, "screenshot")) {
        return true;
    }
    return GenericNameDetector::hasScreenshotPrefix(url.stem().string());
}

} // namespace

bool ImageSummarizer::isScreenshot(const std::filesystem::path& url, const std::optional<std::string>& userComment)
{
    // The comment tested is the caller's; the metadata read here supplies only the screen-capture
    // flag.
    return ImageMetadata(url).isScreenCapture || screenshotByCommentOrName(url, userComment);
}

bool ImageSummarizer::isScreenshot(const std::filesystem::path& url, const ImageMetadata& metadata)
{
    return metadata.isScreenCapture || screenshotByCommentOrName(url, metadata.userComment);
}

ContentSummary ImageSummarizer::summarize(const std::filesystem::path& url, std::stop_token stop) const
{
    throwIfStopped(stop);
    return summarize(url, openedFile(url), std::move(stop));
}

ContentSummary ImageSummarizer::summarize(const std::filesystem::path& url, const ReadOnlyFile& file,
    std::stop_token stop) const
{
    throwIfStopped(stop);
    // One open and one read serve the metadata, the recognition and the classification.
    const DecodedImage image = DecodedImage::read(url, file);
    const ImageMetadata metadata(image.properties);
    const Bitmap& bitmap = image.bitmap;

    ContentSummary summary;
    // Kept outside the try block, so recognition errors reach the caller.
    summary.lines = recognizeText(bitmap, stop);
    try {
        const auto classifier = ImageClassifier::system();
        if (classifier->isAvailable()) {
            summary.labels = labels(classifier->classify(bitmap, stop));
        }
    } catch (const CancellationError&) {
        // This handler stands first so that a stop leaves the function instead of counting as a
        // classification failure.
        throw;
    } catch (const std::exception&) {
        summary.labels.clear();
    }
    // The order decides: a picture with camera metadata whose comment mentions a screenshot is
    // still a screenshot.
    if (isScreenshot(url, metadata)) {
        summary.kind = ContentSummary::Kind::screenshot;
    } else if (metadata.hasCameraMetadata) {
        summary.kind = ContentSummary::Kind::photo;
    } else {
        summary.kind = ContentSummary::Kind::image;
    }
    summary.pixelWidth = metadata.width;
    summary.pixelHeight = metadata.height;
    summary.date = metadata.dateTaken ? metadata.dateTaken : FileDates::date(file);
    // Set even when no line was recognized.
    summary.textFromOCR = true;
    // Month names alone do not count in pictures, whose recognised text is too noisy.
    summary.period = DocumentPeriodExtractor::detect(text::joined(summary.lines, "\n"), false);
    return summary;
}

} // namespace lumaro

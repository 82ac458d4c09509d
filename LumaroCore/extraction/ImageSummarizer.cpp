/*
 * Turns a picture into text lines and ranked labels. The path overloads decode the file and hand
 * its bitmap to the recognizer or the classifier; the raw results then pass through lines or
 * labels, which sort, group and cut them without touching a file. Nothing is kept between calls,
 * so recognizing and classifying the same path decodes it twice.
 */
#include "extraction/ImageSummarizer.h"

#include "extraction/DecodedImage.h"
#include "platform/TextRecognizer.h"
#include "text/Unicode.h"

#include <algorithm>
#include <cmath>

namespace lumaro {

std::vector<std::string> ImageSummarizer::recognizeText(const std::filesystem::path& url, std::stop_token stop) const
{
    return recognizeText(DecodedImage::read(url).bitmap, std::move(stop));
}

std::vector<std::string> ImageSummarizer::recognizeText(const Bitmap& image, std::stop_token stop) const
{
    return lines(TextRecognizer::recognize(image, recognitionLanguages, std::move(stop)));
}

std::vector<std::string> ImageSummarizer::lines(const std::vector<RecognizedFragment>& fragments)
{
    // Pointers avoid copying the fragments while they are sorted twice; they stay valid because
    // the argument outlives this call.
    std::vector<const RecognizedFragment*> sorted;
    sorted.reserve(fragments.size());
    for (const auto& fragment : fragments) {
        sorted.push_back(&fragment);
    }
    // Top of the image first: the larger centre lies higher.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const RecognizedFragment* a, const RecognizedFragment* b) { return a->box.midY() > b->box.midY(); });

    // Each fragment joins the last line only, compared with that line's first fragment, so
    // a slanted line cannot drift into the next one.
    std::vector<std::vector<const RecognizedFragment*>> grouped;
    for (const RecognizedFragment* fragment : sorted) {
        if (!grouped.empty()) {
            const RecognizedFragment* first = grouped.back().front();
            const double distance = std::abs(first->box.midY() - fragment->box.midY());
            // Half the smaller height is the limit, so a tall heading cannot swallow small print
            // near it. With heights 10 and 20 the limit is 5: centres 4 apart share a line,
            // centres 5 apart do not.
            if (distance < 0.5 * std::min(first->box.height, fragment->box.height)) {
                grouped.back().push_back(fragment);
                continue;
            }
        }
        grouped.push_back({ fragment });
    }

    std::vector<std::string> result;
    for (auto& line : grouped) {
        // Within a line the fragments still follow their vertical centres, so the left-to-right
        // order has to be set here.
        std::stable_sort(line.begin(), line.end(),
            [](const RecognizedFragment* a, const RecognizedFragment* b) { return a->box.minX() < b->box.minX(); });
        std::string joined;
        for (std::size_t index = 0; index < line.size(); ++index) {
            if (index > 0) {
                joined += ' ';
            }
            joined += line[index]->text;
        }
        std::string trimmed = text::trimmedWithNewlines(joined);
        if (!trimmed.empty()) {
            result.push_back(std::move(trimmed));
        }
    }
    return result;
}

std::vector<ContentSummary::Label> ImageSummarizer::classify(const std::filesystem::path& url, std::stop_token stop) const
{
    const auto classifier = ImageClassifier::system();
    // Tested before the decode: without a classifier even an unreadable file gives an empty list
    // instead of an exception.
    if (!classifier->isAvailable()) {
        return {};
    }
    return labels(classifier->classify(DecodedImage::read(url).bitmap, std::move(stop)));
}

std::vector<ContentSummary::Label> ImageSummarizer::labels(const std::vector<ImageClassifier::Observation>& observations) const
{
    std::vector<ContentSummary::Label> retained;
    for (const auto& observation : observations) {
        // Widened before the comparison: a single-precision 0.3 passes a threshold of 0.3.
        const double confidence = static_cast<double>(observation.confidence);
        if (confidence >= minLabelConfidence) {
            retained.push_back({ observation.identifier, confidence });
        }
    }
    // Sorting comes before the cut so that the strongest labels survive it; equal confidences keep
    // the classifier's order.
    std::stable_sort(retained.begin(), retained.end(),
        [](const ContentSummary::Label& a, const ContentSummary::Label& b) { return a.confidence > b.confidence; });
    // Clamped while still signed: -1 converted directly would become a huge count and keep
    // everything.
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(maxLabels, 0));
    if (retained.size() > keep) {
        retained.resize(keep);
    }
    return retained;
}

} // namespace lumaro

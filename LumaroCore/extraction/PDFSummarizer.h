// The PDF reader: the first page's text, or the recognised text of the rendered first page
// when it holds almost none (a scanned document), with the declared title, creation date
// and page count. Fails with SummarizerError::unreadable (not a PDF, over the size limit)
// or SummarizerError::locked (encrypted) before any page is read; recognition errors of a
// scanned page pass through unchanged, and a stop ends it with CancellationError.
#pragma once

#include "extraction/ImageSummarizer.h"
#include "naming/ContentSummary.h"
#include "platform/Bitmap.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace lumaro {

class PdfDocument;
class ReadOnlyFile;

struct PDFSummarizer {
    // Larger files are unreadable.
    static constexpr std::size_t maxFileBytes = 209715200;
    static constexpr double renderedPagePixels = 2200;

    struct Extracted {
        std::optional<std::string> title;
        std::optional<std::chrono::system_clock::time_point> creationDate;
        std::int64_t pageCount = 0;
        std::vector<std::string> lines;
        std::optional<Bitmap> firstPageImage;
    };

    ImageSummarizer ocr;
    std::int64_t scanThreshold = 20;

    explicit PDFSummarizer(ImageSummarizer ocr, std::int64_t scanThreshold = 20)
        : ocr(std::move(ocr)), scanThreshold(scanThreshold) { }

    // Opens the file once and reads it as below.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, std::stop_token stop = {}) const;
    // Reads the open file; a stop ends it with CancellationError.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, const ReadOnlyFile& file,
        std::stop_token stop = {}) const;
    [[nodiscard]] Extracted extract(const std::filesystem::path& url) const;
    [[nodiscard]] Extracted extract(const std::filesystem::path& url, const ReadOnlyFile& file) const;
    // A page rendered on white with its longer side maxPixels long; nothing when it cannot be.
    [[nodiscard]] static std::optional<Bitmap> renderPage(const PdfDocument& document, int index, double maxPixels);
    // The rendered size of a page of this media box and rotation: the longer side becomes
    // maxPixels; nothing for an empty box.
    [[nodiscard]] static std::optional<std::pair<int, int>> renderSize(double width, double height, int rotation,
        double maxPixels);
    // Characters of the joined lines that are not white space.
    [[nodiscard]] static std::int64_t density(const std::vector<std::string>& lines);
};

} // namespace lumaro

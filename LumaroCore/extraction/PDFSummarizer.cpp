/*
 * Summarizes a PDF from its first page. Extraction loads the whole file, rejects unreadable and
 * locked documents, takes the embedded text and renders the page only when that text is sparse.
 * The summary then uses either the recognized text of that rendering or the embedded lines, and
 * adds title, page count, date and period. Stop requests are checked between these stages, because
 * extraction itself takes no stop token.
 */
#include "extraction/PDFSummarizer.h"

#include "extraction/CleanDocumentTitle.h"
#include "extraction/OpenedFile.h"
#include "extraction/SummarizerError.h"
#include "extraction/WholeFile.h"
#include "naming/DocumentPeriodExtractor.h"
#include "platform/CancellationError.h"
#include "platform/FileDates.h"
#include "platform/PdfDocument.h"
#include "text/Join.h"
#include "text/Unicode.h"

#include <algorithm>
#include <cmath>

namespace lumaro {

namespace {


} // namespace

std::int64_t PDFSummarizer::density(const std::vector<std::string>& lines)
{
    std::int64_t count = 0;
    for (const auto& character : text::characters(text::joined(lines, ""))) {
        // After the split at line breaks, White_Space leaves only the space separators and the tab.
        if (!text::isWhitespace(character)) {
            ++count;
        }
    }
    return count;
}

std::optional<std::pair<int, int>> PDFSummarizer::renderSize(double width, double height, int rotation, double maxPixels)
{
    // A quarter turn, such as 90 or 270, exchanges the sides; 0 and 180 leave them.
    if (rotation % 180 != 0) {
        std::swap(width, height);
    }
    // Written as negated comparisons so that NaN is rejected too.
    if (!(width > 0) || !(height > 0) || !(maxPixels > 0)) {
        return std::nullopt;
    }
    // A 612 by 792 page at 2200 gets a scale of about 2.78 and becomes 1700 by 2200.
    const double scale = maxPixels / std::max(width, height);
    const double targetWidth = std::round(width * scale);
    const double targetHeight = std::round(height * scale);
    // A very thin page can round to zero: 1 by 10000 at 2200 gives a width of 0.22, hence nothing.
    // A fractional limit can also round up past itself, as 2200.5 does to 2201.
    if (targetWidth < 1 || targetHeight < 1 || targetWidth > maxPixels || targetHeight > maxPixels) {
        return std::nullopt;
    }
    return std::pair { static_cast<int>(targetWidth), static_cast<int>(targetHeight) };
}

std::optional<Bitmap> PDFSummarizer::renderPage(const PdfDocument& document, int index, double maxPixels)
{
    const auto geometry = document.pageGeometry(index);
    if (!geometry) {
        return std::nullopt;
    }
    const auto size = renderSize(geometry->width, geometry->height, geometry->rotation, maxPixels);
    if (!size) {
        return std::nullopt;
    }
    return document.renderPage(index, size->first, size->second);
}

PDFSummarizer::Extracted PDFSummarizer::extract(const std::filesystem::path& url) const
{
    return extract(url, openedFile(url));
}

PDFSummarizer::Extracted PDFSummarizer::extract(const std::filesystem::path& url, const ReadOnlyFile& file) const
{
    auto content = readWholeFile(file, maxFileBytes);
    if (!content) {
        throw SummarizerError::unreadable(url);
    }
    const auto document = PdfDocument::open(std::move(*content));
    if (!document) {
        throw SummarizerError::unreadable(url);
    }
    // Nothing of a locked document is touched, not even its page count.
    if (document->isLocked()) {
        throw SummarizerError::locked(url);
    }
    Extracted extracted;
    const std::optional<std::string> rawTitle = document->title();
    const bool hasFirstPage = document->pageCount() > 0;
    // A document without pages and a page whose text cannot be read both count as having no lines;
    // only the latter can still be rendered.
    extracted.lines = text::nonEmptyTrimmedLines(hasFirstPage ? document->pageText(0).value_or("") : "");
    // With the default threshold of 20, a page with 19 visible characters is rendered and one with
    // 20 is not.
    if (hasFirstPage && density(extracted.lines) < scanThreshold) {
        extracted.firstPageImage = renderPage(*document, 0, renderedPagePixels);
    }
    extracted.creationDate = document->creationDate();
    extracted.title = cleanDocumentTitle(rawTitle);
    extracted.pageCount = document->pageCount();
    return extracted;
}

ContentSummary PDFSummarizer::summarize(const std::filesystem::path& url, std::stop_token stop) const
{
    throwIfStopped(stop);
    return summarize(url, openedFile(url), std::move(stop));
}

ContentSummary PDFSummarizer::summarize(const std::filesystem::path& url, const ReadOnlyFile& file,
    std::stop_token stop) const
{
    throwIfStopped(stop);
    Extracted extracted = extract(url, file);
    // Catches a stop that arrived during extraction, before the recognition starts.
    throwIfStopped(stop);
    ContentSummary summary;
    summary.kind = ContentSummary::Kind::pdf;
    // If the rendering failed there is no image, and the few embedded lines are used instead of
    // failing. When there is one, the recognized lines replace the embedded ones rather than
    // joining them.
    if (extracted.firstPageImage && density(extracted.lines) < scanThreshold) {
        summary.lines = ocr.recognizeText(*extracted.firstPageImage, stop);
        summary.textFromOCR = true;
    } else {
        summary.lines = std::move(extracted.lines);
    }
    summary.documentTitle = std::move(extracted.title);
    summary.pageCount = extracted.pageCount;
    summary.date = extracted.creationDate ? extracted.creationDate : FileDates::date(file);
    // Unlike in pictures, month names alone count here, even when the text was recognized from a
    // scan.
    summary.period = DocumentPeriodExtractor::detect(text::joined(summary.lines, "\n"), true);
    // A stop that arrives after recognition still discards the finished summary.
    throwIfStopped(stop);
    return summary;
}

} // namespace lumaro

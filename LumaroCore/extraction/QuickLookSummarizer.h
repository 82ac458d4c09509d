// Reads spreadsheets and presentations (Office Open XML, legacy Office, OpenDocument),
// Keynote, Pages and Numbers documents and EPUB books. Sources in order of preference: the
// text of the document's XML parts; when that is too short, text recognition on a thumbnail
// (the package's own preview, else an installed thumbnailer, within `timeout`); the
// metadata the file declares (title, page count, creation date, text); the file-system
// date. The only errors are SummarizerError::unreadable (a file that cannot be opened, one
// over maxFileSize, or one in which nothing at all is found) and CancellationError on a
// stop, which no missing thumbnail or failed recognition hides.
#pragma once

#include "extraction/ImageSummarizer.h"
#include "extraction/XMLText.h"
#include "naming/ContentSummary.h"
#include "platform/Bitmap.h"
#include "platform/ContentType.h"
#include "platform/ContinuousClock.h"
#include "platform/ReadOnlyFile.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro {

struct QuickLookSummarizer {
    static constexpr std::size_t officeMaxLines = 80;
    // Office text must hold more characters than this to be used without a thumbnail.
    static constexpr std::size_t minOfficeCharacters = 21;
    // Declared text must hold more non-white-space characters than this to become lines.
    static constexpr std::size_t minMetadataCharacters = 41;
    static constexpr int thumbnailSize = 1600;

    ImageSummarizer ocr;
    ContinuousClock::duration timeout = std::chrono::seconds(8);
    std::int64_t maxFileSize = 209715200;

    explicit QuickLookSummarizer(ImageSummarizer ocr, ContinuousClock::duration timeout = std::chrono::seconds(8),
        std::int64_t maxFileSize = 209715200)
        : ocr(std::move(ocr)), timeout(timeout), maxFileSize(maxFileSize) { }

    // Opens the file once and reads it as below.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, std::stop_token stop = {}) const;
    // Reads the open file, whatever its name leads to now; the name gives its type and the
    // placeholder test. A stop ends it with CancellationError.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, const ReadOnlyFile& file,
        std::stop_token stop = {}) const;

    [[nodiscard]] static bool canHandle(const std::filesystem::path& url);
    [[nodiscard]] static std::pair<ContentSummary::Kind, std::optional<std::string>> format(
        const std::optional<ContentType>& type);
    [[nodiscard]] static std::optional<std::string> usableTitle(std::optional<std::string_view> title,
        const std::filesystem::path& url);
    // A thumbnail on white of the open file, or nothing when none comes within `timeout` (or
    // `stop` is asked).
    [[nodiscard]] static std::optional<Bitmap> thumbnail(const std::filesystem::path& of, const ReadOnlyFile& file,
        ContinuousClock::duration timeout, std::stop_token stop = {});

    [[nodiscard]] static const std::vector<ContentType>& supportedTypes();
    [[nodiscard]] static const std::set<std::string, std::less<>>& placeholderTitles();

private:
    // The text found in the document's parts, else on its thumbnail.
    struct Gathered {
        std::optional<XMLText::Extraction> office;
        std::vector<std::string> lines;
        std::vector<std::string> shortOfficeLines;
        bool gotThumbnail = false;
        bool textFromOCR = false;
    };
    [[nodiscard]] Gathered gather(const std::filesystem::path& url, const ReadOnlyFile& file, std::stop_token stop) const;
};

} // namespace lumaro

// The entry of content extraction: holds one configured reader per kind of file, picks the
// reader from the file's content type (from its name, never its content), opens the file
// once and returns the summary the reader makes of that open file. The router itself
// throws SummarizerError::unsupportedType, unreadable for a file it cannot open, and
// CancellationError on a stop; every other failure is the chosen reader's, unchanged.
#pragma once

#include "extraction/AudioSummarizer.h"
#include "extraction/DocumentSummarizer.h"
#include "extraction/EmailSummarizer.h"
#include "extraction/ImageSummarizer.h"
#include "extraction/PDFSummarizer.h"
#include "extraction/QuickLookSummarizer.h"
#include "extraction/Summarizing.h"
#include "extraction/VideoSummarizer.h"
#include "naming/ContentSummary.h"
#include "platform/ContentType.h"
#include "platform/ReadOnlyFile.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro {

struct Summarizer : Summarizing {
    // In the order of dispatch; each names the field whose reader it calls.
    enum class Route { pdf, image, email, quickLook, video, audio, document };
    using RouteTable = std::vector<std::pair<Route, std::vector<ContentType>>>;

    ImageSummarizer image;
    PDFSummarizer pdf;
    DocumentSummarizer document;
    EmailSummarizer email;
    QuickLookSummarizer quickLook;
    AudioSummarizer audio;
    VideoSummarizer video;

    // Every reader with its default limits, text recognised in the given languages
    // ("fr-FR", "en-US"); the speech locales stay fr_FR then en_US whatever they are.
    explicit Summarizer(std::vector<std::string> recognitionLanguages);

    // The file's summary from the reader its type routes to. Throws unsupportedType with
    // the extension when the name has no type, or with the type when no reader takes it.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, std::stop_token stop = {}) const override;
    // The same for a file already opened from url: the reader works on that file, whatever
    // the name leads to by now.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, const ReadOnlyFile& file,
        std::stop_token stop = {}) const;

    // Whether a reader takes the file's type; judged from the name, the file is never opened.
    [[nodiscard]] static bool canSummarize(const std::filesystem::path& url) noexcept;
    // The file's content type, from its name; nothing when the name cannot be typed.
    [[nodiscard]] static std::optional<ContentType> contentType(const std::filesystem::path& file);
    // The first route, in table order, with a listed type that the type conforms to.
    [[nodiscard]] static std::optional<Route> route(const ContentType& type);

    // Built once per process; a type the lookup does not know is left out of its list.
    [[nodiscard]] static const RouteTable& routes();
    [[nodiscard]] static const std::vector<ContentType>& imageTypes();
    // Every list of the table, concatenated in table order, duplicates kept.
    [[nodiscard]] static const std::vector<ContentType>& supportedTypes();

private:
    // The route of the name's type; throws unsupportedType.
    [[nodiscard]] static Route routeOrUnsupported(const std::filesystem::path& url);
};

// The case name ("quickLook").
[[nodiscard]] std::string_view rawValue(Summarizer::Route route);

} // namespace lumaro

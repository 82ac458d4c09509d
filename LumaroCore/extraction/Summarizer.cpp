/*
 * Routes a file to one of seven readers by its content type and returns that reader's summary. The
 * route table is built on first use from the readers' type lists and drives both the routing and
 * the list of supported types. Both summarize overloads settle the route before a reader runs, and
 * they check for a stop before and after the work.
 */
#include "extraction/Summarizer.h"

#include "extraction/OpenedFile.h"
#include "extraction/SummarizerError.h"
#include "platform/CancellationError.h"
#include "platform/ContentTypes.h"
#include "platform/SharedCache.h"

#include <initializer_list>
#include <utility>

namespace lumaro {

namespace {

using Types = std::vector<ContentType>;

// Types named by identifier; an identifier the lookup does not know is left out.
Types byIdentifier(std::initializer_list<std::string_view> identifiers)
{
    // The order of the identifiers is kept, and an empty list is possible when none is known.
    Types types;
    for (const auto identifier : identifiers) {
        if (auto type = ContentTypes::withIdentifier(identifier)) {
            types.push_back(std::move(*type));
        }
    }
    return types;
}

const Types& pdfTypes()
{
    static const Types types = byIdentifier({ "com.adobe.pdf" });
    return types;
}

} // namespace

// Members are built in the order the class declares them, not the order written here. image is
// declared first, so it is ready when the PDF, Quick Look and video readers are given it; moving
// its declaration below theirs would hand them an unbuilt object.
Summarizer::Summarizer(std::vector<std::string> recognitionLanguages)
    : image(std::move(recognitionLanguages))
    , pdf(image)
    , quickLook(image)
    , video(image, AudioSummarizer {})
{
}

std::string_view rawValue(Summarizer::Route route)
{
    switch (route) {
    case Summarizer::Route::pdf:
        return "pdf";
    case Summarizer::Route::image:
        return "image";
    case Summarizer::Route::email:
        return "email";
    case Summarizer::Route::quickLook:
        return "quickLook";
    case Summarizer::Route::video:
        return "video";
    case Summarizer::Route::audio:
        return "audio";
    case Summarizer::Route::document:
        return "document";
    }
    // Reached only by a value outside the enumeration, since the switch names every route.
    return "document";
}

const std::vector<ContentType>& Summarizer::imageTypes()
{
    static const Types types = byIdentifier({ "public.png", "public.jpeg", "public.heic", "public.tiff",
        "com.compuserve.gif", "org.webmproject.webp", "com.microsoft.bmp" });
    return types;
}

const Summarizer::RouteTable& Summarizer::routes()
{
    // The order decides ties: a type that conforms to entries in two lists takes the earlier
    // route. Function-local statics are initialised once, even when several threads arrive
    // together, and the returned reference stays valid while the program runs.
    static const RouteTable table {
        { Route::pdf, pdfTypes() },
        { Route::image, imageTypes() },
        { Route::email, EmailSummarizer::supportedTypes() },
        { Route::quickLook, QuickLookSummarizer::supportedTypes() },
        { Route::video, VideoSummarizer::supportedTypes() },
        { Route::audio, AudioSummarizer::supportedTypes() },
        { Route::document, DocumentSummarizer::supportedTypes() },
    };
    return table;
}

const std::vector<ContentType>& Summarizer::supportedTypes()
{
    static const Types types = [] {
        Types all;
        for (const auto& [route, list] : routes()) {
            all.insert(all.end(), list.begin(), list.end());
        }
        return all;
    }();
    return types;
}

std::optional<Summarizer::Route> Summarizer::route(const ContentType& type)
{
    // The table is fixed, so a type's route is found once and then read by every thread.
    static SharedCache<std::optional<Route>> answers(4096);
    // The identifier alone is the key, so types that share one share an answer. An empty result
    // means that no listed type matches.
    return answers.get(type.identifier, [&]() -> std::optional<Route> {
        for (const auto& [route, list] : routes()) {
            for (const auto& listed : list) {
                if (ContentTypes::conforms(type, listed)) {
                    return route;
                }
            }
        }
        return std::nullopt;
    });
}

bool Summarizer::canSummarize(const std::filesystem::path& url) noexcept
{
    // The function is noexcept, so an exception escaping from the lookup would end the program; it
    // counts as not supported instead.
    try {
        const auto type = contentType(url);
        return type && route(*type).has_value();
    } catch (...) {
        return false;
    }
}

Summarizer::Route Summarizer::routeOrUnsupported(const std::filesystem::path& url)
{
    const auto type = contentType(url);
    if (!type) {
        const std::string extension = url.filename().extension().string();
        // extension() includes the dot: "notes.xyz" reports "xyz", and a name without an extension
        // reports an empty string.
        throw SummarizerError::unsupportedType(extension.empty() ? std::string() : extension.substr(1));
    }
    const auto chosen = route(*type);
    if (!chosen) {
        throw SummarizerError::unsupportedType(type->identifier);
    }
    return *chosen;
}

ContentSummary Summarizer::summarize(const std::filesystem::path& url, std::stop_token stop) const
{
    // A stop already requested wins over an unsupported type.
    throwIfStopped(stop);
    (void)routeOrUnsupported(url); // an unsupported file is never opened
    // The other overload works out the route again, so it also holds for callers that bring their
    // own open file.
    return summarize(url, openedFile(url), std::move(stop));
}

ContentSummary Summarizer::summarize(const std::filesystem::path& url, const ReadOnlyFile& file,
    std::stop_token stop) const
{
    throwIfStopped(stop);
    // The lambda lets each case return its summary directly while the stop check below still runs
    // for all of them. The document route leaves the switch and is handled by the final return.
    ContentSummary summary = [&] {
        switch (routeOrUnsupported(url)) {
        case Route::pdf:
            return pdf.summarize(url, file, stop);
        case Route::image:
            return image.summarize(url, file, stop);
        case Route::email:
            return email.summarize(url, file, stop);
        case Route::quickLook:
            return quickLook.summarize(url, file, stop);
        case Route::video:
            return video.summarize(url, file, stop);
        case Route::audio:
            return audio.summarize(url, file, stop);
        case Route::document:
            break;
        }
        return document.summarize(url, file, stop);
    }();
    // Whatever a reader kept when the stop came is not the file's summary.
    throwIfStopped(stop);
    return summary;
}

} // namespace lumaro

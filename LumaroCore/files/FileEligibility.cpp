#include "files/FileEligibility.h"

#include "extraction/Summarizer.h"
#include "files/FileNameParts.h"
#include "files/ProcessedMarker.h"
#include "naming/GenericNameDetector.h"
#include "text/Unicode.h"

#include <array>
#include <string>

namespace lumaro::FileEligibility {

namespace {

constexpr std::array<Rejection, 10> allRejections {
    Rejection::missing,
    Rejection::hidden,
    Rejection::notRegularFile,
    Rejection::temporary,
    Rejection::unsupported,
    Rejection::processed,
    Rejection::notGeneric,
    Rejection::tooOld,
    Rejection::notLocal,
    Rejection::locked,
};

// Extensions of downloads still in progress, "wkdownload" being the WebKit browsers' own.
bool isTemporaryExtension(const std::string& lowered)
{
    static const std::array<std::string_view, 7> extensions {
        "download", "part", "crdownload", "tmp", "partial", "opdownload", "wkdownload",
    };
    for (std::string_view extension : extensions)
        if (lowered == extension)
            return true;
    return false;
}

} // namespace

std::string_view rawValue(Rejection rejection)
{
    switch (rejection) {
    case Rejection::missing:
        return "missing";
    case Rejection::hidden:
        return "hidden";
    case Rejection::notRegularFile:
        return "notRegularFile";
    case Rejection::temporary:
        return "temporary";
    case Rejection::unsupported:
        return "unsupported";
    case Rejection::processed:
        return "processed";
    case Rejection::notGeneric:
        return "notGeneric";
    case Rejection::tooOld:
        return "tooOld";
    case Rejection::notLocal:
        return "notLocal";
    case Rejection::locked:
        return "locked";
    }
    return {};
}

std::optional<Rejection> rejectionFromRawValue(std::string_view raw)
{
    for (Rejection rejection : allRejections)
        if (rawValue(rejection) == raw)
            return rejection;
    return std::nullopt;
}

const ContentTest& defaultContentTest()
{
    static const ContentTest test = [](const std::filesystem::path& url) { return Summarizer::canSummarize(url); };
    return test;
}

Services defaultServices()
{
    return Services { defaultContentTest(), &FileOperations::system() };
}

std::optional<Rejection> check(const std::filesystem::path& url, const Options& options)
{
    return check(url, options, defaultServices());
}

std::optional<Rejection> check(const std::filesystem::path& url, const Options& options, const Services& services)
{
    const std::string name = FileNameParts::name(url);
    if (name.starts_with("."))
        return Rejection::hidden;
    if (isTemporaryExtension(text::lowercased(FileNameParts::extension(url))))
        return Rejection::temporary;

    const FileOperations& files = services.files ? *services.files : FileOperations::system();
    FileStatus status;
    if (files.status(url, status) != 0)
        return Rejection::missing;
    if (!status.isRegularFile())
        return Rejection::notRegularFile;
    // notLocal never holds on Linux: no file system here keeps a placeholder of a file whose
    // content lives elsewhere.
    if (status.immutable || status.appendOnly)
        return Rejection::locked;
    // A name that is not valid UTF-8 could only be carried lossily into a marker or a record,
    // and an undo would then restore a different name.
    if (!text::isValidUtf8(name))
        return Rejection::unsupported;
    const ContentTest& canSummarize = services.canSummarize ? services.canSummarize : defaultContentTest();
    if (!canSummarize(url))
        return Rejection::unsupported;
    if (ProcessedMarker::isMarked(url, files))
        return Rejection::processed;
    if (options.genericOnly && !GenericNameDetector::isGeneric(FileNameParts::baseName(url)))
        return Rejection::notGeneric;
    if (options.notBefore) {
        // Whole seconds of the birth time, as the folder's date was compared to them.
        const auto born = std::chrono::system_clock::time_point(std::chrono::seconds(status.bornOrModified().seconds));
        if (born < *options.notBefore - std::chrono::seconds(2))
            return Rejection::tooOld;
    }
    return std::nullopt;
}

} // namespace lumaro::FileEligibility

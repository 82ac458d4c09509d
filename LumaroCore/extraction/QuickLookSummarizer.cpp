/*
 * Builds a summary of an office document, presentation or e-book from several partial sources.
 * summarize() refuses oversized files, has gather() collect lines from the XML parts or from a
 * recognised thumbnail, then weighs the declared metadata against those lines and fails only when
 * nothing was found. A single table of type identifiers feeds both the list behind canHandle() and
 * the lookup behind format(), so the two share their rows. A thumbnail is a race between a
 * QuickLookSession, a timer and the caller's stop.
 */
#include "extraction/QuickLookSummarizer.h"

#include "extraction/CleanDocumentTitle.h"
#include "extraction/DocumentMetadata.h"
#include "extraction/OpenedFile.h"
#include "extraction/QuickLookSession.h"
#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "extraction/XMLText.h"
#include "naming/DocumentPeriodExtractor.h"
#include "naming/GenericNameDetector.h"
#include "platform/CancellationError.h"
#include "platform/ContentTypes.h"
#include "platform/FileDates.h"
#include "platform/ReadOnlyFile.h"
#include "text/Join.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>
#include <map>
#include <thread>

namespace lumaro {

namespace {

using Format = std::pair<ContentSummary::Kind, std::optional<std::string>>;

// The types this reader takes, in the order it lists them, with what each one is.
const std::array<std::pair<std::string_view, Format>, 11>& formatRows()
{
    using Kind = ContentSummary::Kind;
    // The array size must follow the rows: a size larger than the list compiles and leaves entries
    // with empty identifiers at the end.
    static const std::array<std::pair<std::string_view, Format>, 11> rows { {
        { "org.openxmlformats.spreadsheetml.sheet", { Kind::spreadsheet, "Excel" } },
        { "com.microsoft.excel.xls", { Kind::spreadsheet, "Excel" } },
        { "org.openxmlformats.presentationml.presentation", { Kind::presentation, "PowerPoint" } },
        { "com.microsoft.powerpoint.ppt", { Kind::presentation, "PowerPoint" } },
        { "com.apple.keynote.key", { Kind::presentation, "Keynote" } },
        { "com.apple.iwork.keynote.sffkey", { Kind::presentation, "Keynote" } },
        { "com.apple.iwork.pages.sffpages", { Kind::document, "Pages" } },
        { "com.apple.iwork.numbers.sffnumbers", { Kind::spreadsheet, "Numbers" } },
        { "org.idpf.epub-container", { Kind::ebook, "EPUB" } },
        // The Linux office suite's own formats take the same road.
        { "org.oasis-open.opendocument.spreadsheet", { Kind::spreadsheet, "OpenDocument" } },
        { "org.oasis-open.opendocument.presentation", { Kind::presentation, "OpenDocument" } },
    } };
    return rows;
}

// Keyed by the identifier of the resolved type, not by the row's own spelling, because format()
// looks up what Summarizer::contentType() returns. Rows whose identifier does not resolve are left
// out, and if two resolve to the same type the earlier row wins.
const std::map<std::string, Format, std::less<>>& formatTable()
{
    static const std::map<std::string, Format, std::less<>> table = [] {
        std::map<std::string, Format, std::less<>> byType;
        for (const auto& [identifier, format] : formatRows()) {
            if (const auto type = ContentTypes::withIdentifier(identifier))
                byType.emplace(type->identifier, format);
        }
        return byType;
    }();
    return table;
}

// Titles and declared text come from file content: bound the matching time.
const text::Regex& defaultSheetName()
{
    // Anchored at both ends, so "slide 12" counts as a default name while "slide 12 budget" stays
    // a real title. The words are lower case because the pattern is run on the normalised key.
    static const text::Regex regex("^(diapositive|feuille|sheet|slide|page|presentation|présentation)\\s*\\d*$",
        { .timeLimitSteps = 50 });
    return regex;
}

// Takes one user-perceived character, which may hold several scalars; the newline test looks at
// the first of them only. An empty string counts as blank, which also keeps front() from being
// called on nothing.
bool isBlank(std::string_view character)
{
    const std::u32string scalars = text::scalars(character);
    return scalars.empty() || text::isWhitespace(character) || text::isNewlineScalar(scalars.front());
}

std::size_t nonBlankCharacters(std::string_view text)
{
    std::size_t count = 0;
    for (const auto& character : text::characters(text)) {
        if (!isBlank(character))
            ++count;
    }
    return count;
}

} // namespace

const std::vector<ContentType>& QuickLookSummarizer::supportedTypes()
{
    static const std::vector<ContentType> types = [] {
        std::vector<ContentType> list;
        for (const auto& [identifier, format] : formatRows()) {
            if (auto type = ContentTypes::withIdentifier(identifier))
                list.push_back(std::move(*type));
        }
        return list;
    }();
    return types;
}

const std::set<std::string, std::less<>>& QuickLookSummarizer::placeholderTitles()
{
    static const std::set<std::string, std::less<>> titles {
        "sans titre", "untitled", "présentation powerpoint", "presentation powerpoint", "powerpoint presentation",
        "diapositive", "feuille1", "feuille 1", "sheet1", "sheet 1", "feuille de calcul", "classeur",
        "présentation", "presentation", "slide", "diapositive 1", "document1", "document 1", "book", "livre",
    };
    return titles;
}

// Accepts subtypes of the listed types through conformance, whereas format() needs an exact
// identifier. A file accepted here as a subtype may therefore be reported as a plain document
// without a format name.
bool QuickLookSummarizer::canHandle(const std::filesystem::path& url)
{
    const auto type = Summarizer::contentType(url);
    if (!type)
        return false;
    const auto& types = supportedTypes();
    return std::any_of(types.begin(), types.end(),
        [&](const ContentType& supported) { return ContentTypes::conforms(*type, supported); });
}

std::pair<ContentSummary::Kind, std::optional<std::string>> QuickLookSummarizer::format(
    const std::optional<ContentType>& type)
{
    if (type) {
        const auto& table = formatTable();
        if (const auto found = table.find(type->identifier); found != table.end())
            return found->second;
    }
    return { ContentSummary::Kind::document, std::nullopt };
}

// Compares a normalised key but returns the cleaned title, so the reader's spelling survives. A
// key such as "sheet 3" is missing from the placeholder list and is caught by the pattern instead.
// A title that merely repeats the file name without its extension is dropped too, as it tells
// nothing new.
std::optional<std::string> QuickLookSummarizer::usableTitle(std::optional<std::string_view> title,
    const std::filesystem::path& url)
{
    auto cleaned = cleanDocumentTitle(title);
    if (!cleaned)
        return std::nullopt;
    const std::string key = GenericNameDetector::normalize(*cleaned);
    if (placeholderTitles().contains(key) || defaultSheetName().contains(key))
        return std::nullopt;
    if (GenericNameDetector::normalize(url.stem().string()) == key)
        return std::nullopt;
    return cleaned;
}

std::optional<Bitmap> QuickLookSummarizer::thumbnail(const std::filesystem::path& of, const ReadOnlyFile& file,
    ContinuousClock::duration timeout, std::stop_token stop)
{
    ThumbnailRequest request;
    request.file = of;
    request.opened = file;
    if (const auto type = Summarizer::contentType(of))
        request.mimeType = type->identifier;
    request.size = thumbnailSize;
    QuickLookSession session(std::move(request));
    // The sleeper cancels the session when the time is up, and also when it is itself
    // stopped because the thumbnail came first; the second cancellation changes nothing.
    std::jthread sleeper([&session, timeout](std::stop_token sleeperStop) {
        (void)sleepFor(timeout, sleeperStop);
        session.cancel();
    });
    // If the stop was already requested, this callback runs at once, here, and generate() then
    // returns nothing without starting a thread. Being declared after the session, the callback
    // and the sleeper are destroyed before it, so neither can call cancel() on a dead session.
    std::stop_callback onCallerStop(stop, [&session] { session.cancel(); });
    auto box = session.generate();
    // Wakes the sleeper early; without this the join would hold back a finished thumbnail until
    // the whole timeout had passed.
    sleeper.request_stop();
    sleeper.join();
    if (!box)
        return std::nullopt;
    return std::move(box->image);
}

ContentSummary QuickLookSummarizer::summarize(const std::filesystem::path& url, std::stop_token stop) const
{
    throwIfStopped(stop);
    return summarize(url, openedFile(url), std::move(stop));
}

QuickLookSummarizer::Gathered QuickLookSummarizer::gather(const std::filesystem::path& url, const ReadOnlyFile& file,
    std::stop_token stop) const
{
    Gathered gathered;
    gathered.office = XMLText::extract(file, officeMaxLines);
    const auto& office = gathered.office;
    // The lines are joined without a separator, so line breaks do not count towards the minimum.
    // Exactly 21 characters are enough and spare the thumbnail and recognition; 20 are not.
    if (office && text::characterCount(text::joined(office->lines, "")) >= minOfficeCharacters) {
        gathered.lines = office->lines;
        return gathered;
    }
    // Kept apart from the main lines so that summarize() can still prefer recognised or declared
    // text and fall back on these last.
    if (office)
        gathered.shortOfficeLines = office->lines;
    const auto image = thumbnail(url, file, timeout, stop);
    // A thumbnail missing because of the stop is no missing thumbnail.
    throwIfStopped(stop);
    if (!image)
        return gathered;
    // Set before recognition runs: a picture without legible text still proves the file could be
    // read, and summarize() then does not report it as unreadable.
    gathered.gotThumbnail = true;
    try {
        gathered.lines = ocr.recognizeText(*image, stop);
    } catch (const CancellationError&) {
        // Must precede the catch-all, which would otherwise turn a cancellation into an empty
        // result.
        throw;
    } catch (...) {
        gathered.lines.clear(); // a failed recognition only means no lines
    }
    gathered.textFromOCR = !gathered.lines.empty();
    return gathered;
}

ContentSummary QuickLookSummarizer::summarize(const std::filesystem::path& url, const ReadOnlyFile& file,
    std::stop_token stop) const
{
    throwIfStopped(stop);
    // The size comes from the opened file; one over the limit is not read at all.
    if (file.size() > maxFileSize)
        throw SummarizerError::unreadable(url);
    const auto [kind, formatName] = format(Summarizer::contentType(url));
    Gathered gathered = gather(url, file, stop);
    // Stays valid after the moves below, since they empty only the separate line lists; gather()
    // copied the office lines, and the title is still needed.
    const auto& office = gathered.office;
    std::vector<std::string> lines = std::move(gathered.lines);
    std::vector<std::string> shortOfficeLines = std::move(gathered.shortOfficeLines);
    const bool gotThumbnail = gathered.gotThumbnail;
    bool textFromOCR = gathered.textFromOCR;

    const DocumentMetadata metadata = DocumentMetadata::read(file);
    std::optional<std::string> title;
    // Each candidate is filtered on its own, so a placeholder in the office part does not block a
    // good title in the metadata.
    if (office)
        title = usableTitle(office->title, url);
    if (!title)
        title = usableTitle(metadata.title, url);

    const std::string declaredText = metadata.textContent
        ? text::prefixFittingBytesByScalar(*metadata.textContent, DocumentMetadata::maxTextBytes)
        : std::string();
    const std::size_t declaredCharacters = nonBlankCharacters(declaredText);
    // Without office parts, long enough declared text replaces even recognised lines. With office
    // parts it only fills a gap: given 10 office characters, 3 recognised lines and 60 declared
    // characters, the recognised lines stay; had recognition found none, the declared text would
    // be used. The OCR flag is cleared because the lines no longer come from the picture.
    if (declaredCharacters >= minMetadataCharacters && (!office || lines.empty())) {
        lines = text::nonEmptyTrimmedLines(declaredText);
        textFromOCR = false;
    }
    // Thumbnails are often missing here: short office text beats no text at all.
    if (lines.empty() && !shortOfficeLines.empty())
        lines = std::move(shortOfficeLines);

    // Declared text too short to become lines still counts as a find: 12 characters give a summary
    // without lines, not an error. A creation date alone does not prevent the error.
    if (!gotThumbnail && lines.empty() && !title && !metadata.pageCount && declaredCharacters == 0)
        throw SummarizerError::unreadable(url);

    ContentSummary summary;
    summary.kind = kind;
    summary.formatName = formatName;
    summary.documentTitle = title;
    summary.pageCount = metadata.pageCount;
    summary.date = metadata.creationDate ? metadata.creationDate : FileDates::date(file);
    summary.textFromOCR = textFromOCR;
    // Has to come before the lines are moved into the summary, or the detector would be given an
    // emptied list.
    summary.period = DocumentPeriodExtractor::detect(text::joined(lines, "\n"), true);
    summary.lines = std::move(lines);
    return summary;
}

} // namespace lumaro

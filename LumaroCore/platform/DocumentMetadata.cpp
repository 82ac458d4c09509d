/*
 * Reads title, creation date, page count and text from zipped documents. read() opens the archive,
 * tells the format by the entries it contains and hands over to one reader. The Office and
 * OpenDocument readers collect single XML values through FirstValues and parsed(); the EPUB reader
 * takes title and date from the package and builds text from its chapters. What is missing or
 * malformed leaves its field unset, so a caller gets partial metadata and not an error.
 */
#include "platform/DocumentMetadata.h"

#include "extraction/DocumentSummarizer.h"
#include "extraction/ZipReader.h"
#include "platform/EpubPackage.h"
#include "platform/XmlEventParser.h"
#include "text/Dates.h"
#include "text/Unicode.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

namespace lumaro {

namespace {

constexpr std::int64_t maxArchiveBytes = 200 * 1024 * 1024;
// A chapter is cut before its tags are stripped, so one huge chapter cannot stall us.
constexpr std::size_t maxChapterBytes = 256 * 1024;
// Limits the bytes collected for one element's text; attribute values are stored whole.
constexpr std::size_t maxValueBytes = 4096;

// The text of the first element of each wanted name, and attributes of wanted elements.
class FirstValues final : public XmlEventHandler {
public:
    FirstValues(std::vector<std::string> elements, std::vector<std::pair<std::string, std::string>> attributes)
        : elements_(std::move(elements)), attributes_(std::move(attributes)) { }

    // Elements and attributes share this map, each under its own name: the page count of
    // meta:document-statistic is found under "meta:page-count".
    std::map<std::string, std::string, std::less<>> values;

    void startElement(std::string_view name, const Attributes& attributes) override
    {
        for (const auto& [element, attribute] : attributes_) {
            if (name == element && !values.contains(attribute))
                if (const auto value = attributes.value(attribute))
                    values[attribute] = std::string(*value);
        }
        // While one wanted element is open no other is started, so the text of anything nested in
        // it is added to the open one.
        if (!open_ && std::find(elements_.begin(), elements_.end(), name) != elements_.end() && !values.contains(name)) {
            open_ = std::string(name);
            text_.clear();
        }
    }
    void endElement(std::string_view name) override
    {
        if (open_ && name == *open_) {
            // Stored even when empty, so an empty first element still counts as the first: later
            // ones are ignored and value() gives nothing.
            values[*open_] = text::trimmedWithNewlines(text_);
            open_.reset();
        }
    }
    void characters(std::string_view text) override
    {
        // XML text may arrive in several pieces, so each is cut to the room left: with 4000 bytes
        // held, a piece of 200 adds 96.
        if (open_ && text_.size() < maxValueBytes)
            text_.append(text.substr(0, maxValueBytes - text_.size()));
    }

    [[nodiscard]] std::optional<std::string> value(std::string_view name) const
    {
        const auto found = values.find(name);
        if (found == values.end() || found->second.empty())
            return std::nullopt;
        return found->second;
    }

private:
    std::vector<std::string> elements_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::optional<std::string> open_;
    std::string text_;
};

FirstValues parsed(const ZipReader& archive, const std::string& entry, std::vector<std::string> elements,
    std::vector<std::pair<std::string, std::string>> attributes = {})
{
    FirstValues handler(std::move(elements), std::move(attributes));
    // A missing entry leaves the handler empty, and a parse that fails midway keeps the values
    // found before it, hence the ignored result.
    if (const auto xml = archive.data(entry))
        (void)XmlEventParser::parse(*xml, handler);
    return handler;
}

std::optional<std::int64_t> count(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be a number: "12" passes, while "12a", "-3", an empty text and a value
    // too large for 64 bits give nothing.
    if (error != std::errc() || end != text->data() + text->size() || value < 0)
        return std::nullopt;
    return value;
}

void readOfficeOpenXml(const ZipReader& archive, DocumentMetadata& metadata)
{
    const auto core = parsed(archive, "docProps/core.xml", { "dc:title", "dcterms:created" });
    metadata.title = core.value("dc:title");
    if (const auto created = core.value("dcterms:created"))
        metadata.creationDate = DocumentMetadata::parseDate(*created);
    const auto app = parsed(archive, "docProps/app.xml", { "Slides", "Pages" });
    metadata.pageCount = count(app.value("Slides"));
    // Pages is a fallback for an absent or unreadable Slides; a Slides value of 0 is an answer and
    // stands.
    if (!metadata.pageCount)
        metadata.pageCount = count(app.value("Pages"));
}

void readOpenDocument(const ZipReader& archive, DocumentMetadata& metadata)
{
    const auto meta = parsed(archive, "meta.xml", { "dc:title", "meta:creation-date" },
        { { "meta:document-statistic", "meta:page-count" } });
    metadata.title = meta.value("dc:title");
    if (const auto created = meta.value("meta:creation-date"))
        metadata.creationDate = DocumentMetadata::parseDate(*created);
    metadata.pageCount = count(meta.value("meta:page-count"));
}

// Starts the text at the body tag, so that a title or style in the head stays out of it. The match
// ignores case, and "</body" does not match because its four bytes are "/bod". Without a body tag
// the whole input is returned.
std::string_view bodyOf(std::string_view html)
{
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        const std::string_view rest = html.substr(at + 1, 4);
        if (rest.size() == 4 && text::lowercased(rest) == "body")
            return html.substr(at);
    }
    return html;
}

void readEpub(const ZipReader& archive, DocumentMetadata& metadata)
{
    const auto book = EpubPackage::read(archive);
    if (!book)
        return;
    metadata.title = book->title;
    if (book->date)
        metadata.creationDate = DocumentMetadata::parseDate(*book->date);
    std::string content;
    std::size_t read = 0;
    for (const auto& entry : book->spineEntries) {
        if (read == DocumentMetadata::maxSpineDocuments || content.size() >= DocumentMetadata::maxTextBytes)
            break;
        // Counted before the entry is fetched, so chapters missing from the archive use up the
        // limit too and a long list of them still ends.
        ++read;
        const auto chapter = archive.data(entry);
        if (!chapter)
            continue;
        // Cut twice: the raw bytes before decoding, to bound the work, and the decoded text again,
        // since a change of encoding can make it longer.
        const std::string html = text::prefixFittingBytesByScalar(
            DocumentSummarizer::decodeText(std::string_view(*chapter).substr(0, maxChapterBytes)), maxChapterBytes);
        if (!content.empty())
            content += '\n';
        content += DocumentSummarizer::plainText(bodyOf(html));
    }
    // The size test in the loop runs before a chapter is added, so the last one may overshoot;
    // this cut restores the limit.
    if (!content.empty())
        metadata.textContent = text::prefixFittingBytesByScalar(content, DocumentMetadata::maxTextBytes);
}

// Reads exactly count decimal digits at a position, and fails when the text is too short. On
// failure value may hold some of the digits, so callers must give up and not use it.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

// Walks the text with at, each part allowed only after the one before it. For
// "2024-03-05T10:20:30+02:00" at goes 4, 7, 10, 16, 19, 25, and the result is 08:20:30 UTC. Parts
// left out keep their defaults, so "2024" is midnight UTC on 1 January, and a time without a zone
// is taken as UTC.
std::optional<std::chrono::system_clock::time_point> DocumentMetadata::parseDate(std::string_view text)
{
    int year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!digits(text, 0, 4, year))
        return std::nullopt;
    std::size_t at = 4;
    if (at < text.size() && text[at] == '-') {
        if (!digits(text, at + 1, 2, month))
            return std::nullopt;
        at += 3;
        if (at < text.size() && text[at] == '-') {
            if (!digits(text, at + 1, 2, day))
                return std::nullopt;
            at += 3;
        }
    }
    std::chrono::seconds offset { 0 };
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        // The length is tested before text[at + 3] is read; hours without minutes are refused.
        if (!digits(text, at + 1, 2, hour) || at + 3 >= text.size() || text[at + 3] != ':' || !digits(text, at + 4, 2, minute))
            return std::nullopt;
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (!digits(text, at + 1, 2, second))
                return std::nullopt;
            at += 3;
            if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
                ++at;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9')
                    ++at; // fractions of a second do not matter to a date
            }
        }
        if (at < text.size() && text[at] == 'Z') {
            ++at;
        } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            int zoneHours = 0;
            int zoneMinutes = 0;
            if (!digits(text, at + 1, 2, zoneHours) || zoneHours > 23)
                return std::nullopt;
            std::size_t next = at + 3;
            // The colon is optional and so are the minutes: "+0230", "+02:30" and "+02" are all
            // accepted.
            if (next < text.size() && text[next] == ':')
                ++next;
            if (next < text.size() && !digits(text, next, 2, zoneMinutes))
                return std::nullopt;
            if (next < text.size())
                next += 2;
            const auto size = std::chrono::hours(zoneHours) + std::chrono::minutes(zoneMinutes);
            offset = text[at] == '+' ? size : -size;
            at = next;
        }
    }
    // at must have reached the end, so trailing characters make the whole date invalid. Second 60
    // is let through for leap seconds and lowered to 59 below.
    if (at != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const auto local = text::makeDate(year, month, day, "UTC", hour, minute, std::min(second, 59));
    if (!local)
        return std::nullopt;
    // Local time runs ahead of UTC by a positive offset, so the offset is subtracted: 10:20 at
    // +02:00 is 08:20 UTC.
    return *local - offset;
}

DocumentMetadata DocumentMetadata::read(const std::filesystem::path& file)
{
    DocumentMetadata metadata;
    const auto archive = ZipReader::open(file, maxArchiveBytes);
    if (!archive)
        return metadata;
    const auto& entries = archive->entries();
    // The first marker found decides, and no other reader is tried if that one finds nothing.
    if (entries.contains("docProps/core.xml") || entries.contains("docProps/app.xml"))
        readOfficeOpenXml(*archive, metadata);
    else if (entries.contains("meta.xml"))
        readOpenDocument(*archive, metadata);
    else if (entries.contains("META-INF/container.xml"))
        readEpub(*archive, metadata);
    return metadata;
}

} // namespace lumaro

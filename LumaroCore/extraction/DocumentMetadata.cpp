/*
 * Reads the title, creation date and page count of a document, and for EPUB books some text,
 * without laying the document out. DocumentMetadata::read tries the file as a ZIP archive and
 * picks the reader from the entries it contains; a file that does not open as one is tried as a
 * legacy Office compound file. The XML formats go through FirstValues, the legacy ones through
 * property sets. A value that is missing or malformed is left absent and does not stop the others
 * from being read.
 */
#include "extraction/DocumentMetadata.h"

#include "extraction/CompoundFile.h"
#include "extraction/DocumentSummarizer.h"
#include "extraction/EpubPackage.h"
#include "extraction/LittleEndian.h"
#include "extraction/ZipReader.h"
#include "platform/ReadOnlyFile.h"
#include "platform/XmlEventParser.h"
#include "text/Iso8601.h"
#include "text/Unicode.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <vector>

namespace lumaro {

namespace {

constexpr std::int64_t maxArchiveBytes = 200 * 1024 * 1024;
// A chapter is cut before its tags are stripped, so one huge chapter cannot stall us.
constexpr std::size_t maxChapterBytes = 256 * 1024;
constexpr std::size_t maxValueBytes = 4096;

// The text of the first element of each wanted name, and attributes of wanted elements.
class FirstValues final : public XmlEventHandler {
public:
    FirstValues(std::vector<std::string> elements, std::vector<std::pair<std::string, std::string>> attributes)
        : elements_(std::move(elements)), attributes_(std::move(attributes)) { }

    // Element texts are filed under the element's name and attributes under the attribute's name,
    // all in one map, so the wanted names must not overlap.
    std::map<std::string, std::string, std::less<>> values;

    void startElement(std::string_view name, const Attributes& attributes) override
    {
        for (const auto& [element, attribute] : attributes_) {
            if (name == element && !values.contains(attribute))
                if (const auto value = attributes.value(attribute))
                    values[attribute] = std::string(*value);
        }
        // While one wanted element is open, another inside it is not started and its text goes to
        // the outer one. An element that ended empty is in the map too, so a later one of the same
        // name does not replace it.
        if (!open_ && std::find(elements_.begin(), elements_.end(), name) != elements_.end() && !values.contains(name)) {
            open_ = std::string(name);
            text_.clear();
        }
    }
    void endElement(std::string_view name) override
    {
        if (open_ && name == *open_) {
            values[*open_] = text::trimmedWithNewlines(text_);
            open_.reset();
        }
    }
    void characters(std::string_view text) override
    {
        // Appending lets several calls build one value, and the cap keeps a huge element from
        // filling memory: past 4096 bytes the rest is dropped.
        if (open_ && text_.size() < maxValueBytes)
            text_.append(text.substr(0, maxValueBytes - text_.size()));
    }

    // An empty text is reported as absent, like a name that was not found.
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
    // A missing entry leaves the handler empty, so its values all read as absent. The parser's
    // result is ignored, which keeps what was gathered before a failure.
    if (const auto xml = archive.data(entry))
        (void)XmlEventParser::parse(*xml, handler);
    return handler;
}

std::optional<std::int64_t> count(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::int64_t value = 0;
    // The number must fill the whole text: "12" gives 12, while "12 pages", "-3" and an empty text
    // give nothing.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 0)
        return std::nullopt;
    return value;
}

void readOfficeOpenXml(const ZipReader& archive, DocumentMetadata& metadata)
{
    const auto core = parsed(archive, "docProps/core.xml", { "dc:title", "dcterms:created" });
    metadata.title = core.value("dc:title");
    if (const auto created = core.value("dcterms:created"))
        metadata.creationDate = text::parseIso8601(*created);
    const auto app = parsed(archive, "docProps/app.xml", { "Slides", "Pages" });
    // Slides come first, and pages are looked at when there is no slide count at all; a count of 0
    // is still a count and stands.
    metadata.pageCount = count(app.value("Slides"));
    if (!metadata.pageCount)
        metadata.pageCount = count(app.value("Pages"));
}

void readOpenDocument(const ZipReader& archive, DocumentMetadata& metadata)
{
    // The page count is an attribute of the statistics element, not a text, so it is asked for
    // separately and read back under the attribute's name.
    const auto meta = parsed(archive, "meta.xml", { "dc:title", "meta:creation-date" },
        { { "meta:document-statistic", "meta:page-count" } });
    metadata.title = meta.value("dc:title");
    if (const auto created = meta.value("meta:creation-date"))
        metadata.creationDate = text::parseIso8601(*created);
    metadata.pageCount = count(meta.value("meta:page-count"));
}

// Returns the text from the body tag on, in upper or lower case, so that the head, with its title
// and styles, stays out of the extracted text. Without such a tag the whole input is returned.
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
        metadata.creationDate = text::parseIso8601(*book->date);
    std::string content;
    std::size_t read = 0;
    for (const auto& entry : book->spineEntries) {
        if (read == DocumentMetadata::maxSpineDocuments || content.size() >= DocumentMetadata::maxTextBytes)
            break;
        // Counted before the entry is read, so missing chapters use up the limit too and a long
        // list of them still ends.
        ++read;
        const auto chapter = archive.data(entry);
        if (!chapter)
            continue;
        // The raw bytes are cut before decoding to bound the work, and the result is cut again
        // because decoding can change the length. The second cut falls between characters.
        const std::string html = text::prefixFittingBytesByScalar(
            DocumentSummarizer::decodeText(std::string_view(*chapter).substr(0, maxChapterBytes)), maxChapterBytes);
        if (!content.empty())
            content += '\n';
        content += DocumentSummarizer::plainText(bodyOf(html));
    }
    // The loop stops after the chapter that passes the limit, so the total may exceed it and is
    // cut here.
    if (!content.empty())
        metadata.textContent = text::prefixFittingBytesByScalar(content, DocumentMetadata::maxTextBytes);
}


// Legacy Office files keep their properties in OLE property sets: the summary information
// (title, creation time, page count) and the document summary information (slide count).
constexpr std::int64_t maxPropertyStreamBytes = 256 * 1024;

using LittleEndian::u16;
using LittleEndian::u32;

// The values are views into the stream given to firstSection, so that string must outlive the set.
struct PropertySet {
    std::map<std::uint32_t, std::string_view> values; // property id -> bytes from its type field on
    std::uint32_t codePage = 1252;
};

std::optional<PropertySet> firstSection(std::string_view stream)
{
    // The byte-order mark, then the offset of the first section after its format identifier.
    if (stream.size() < 48 || static_cast<unsigned char>(stream[0]) != 0xFE || static_cast<unsigned char>(stream[1]) != 0xFF)
        return std::nullopt;
    const std::uint32_t offset = u32(stream, 44);
    if (offset > stream.size() || stream.size() - offset < 8)
        return std::nullopt;
    const std::string_view section = stream.substr(offset);
    const std::uint32_t size = u32(section, 0);
    const std::uint32_t count = u32(section, 4);
    // The section starts with its size and property count, 8 bytes, followed by 8 bytes per
    // property. A size of 48 therefore leaves room for 5 properties at most, and dividing rather
    // than multiplying the count avoids overflow.
    if (size > section.size() || size < 8 || count > (size - 8) / 8)
        return std::nullopt;
    PropertySet set;
    const std::string_view body = section.substr(0, size);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = u32(body, 8 + 8 * i);
        const std::uint32_t at = u32(body, 12 + 8 * i);
        // Offsets count from the start of the section. One that falls in its first 8 bytes, or
        // leaves no room for the 4-byte type field, drops that property and not the set.
        if (at < 8 || at > body.size() - 4)
            continue;
        set.values.emplace(id, body.substr(at));
    }
    // Property 1 holds the code page that stringProperty needs. It is read unsigned, since 65001
    // would come out as -535 in a signed 16-bit value.
    if (const auto page = set.values.find(1); page != set.values.end() && page->second.size() >= 6
        && u32(page->second, 0) == 2 /* VT_I2 */)
        set.codePage = u16(page->second, 4);
    return set;
}

std::optional<std::int64_t> integerProperty(const PropertySet& set, std::uint32_t id)
{
    const auto found = set.values.find(id);
    if (found == set.values.end() || found->second.size() < 8 || u32(found->second, 0) != 3 /* VT_I4 */)
        return std::nullopt;
    // The value is signed in the file, so a stored 0xFFFFFFFF is read as -1 and refused rather
    // than taken for a huge count.
    const auto value = static_cast<std::int32_t>(u32(found->second, 4));
    if (value < 0)
        return std::nullopt;
    return value;
}

std::optional<std::string> stringProperty(const PropertySet& set, std::uint32_t id)
{
    const auto found = set.values.find(id);
    if (found == set.values.end() || found->second.size() < 8 || u32(found->second, 0) != 0x1E /* VT_LPSTR */)
        return std::nullopt;
    const std::uint32_t length = u32(found->second, 4);
    // The size was found to be at least 8 above, so this subtraction cannot wrap.
    if (length > found->second.size() - 8)
        return std::nullopt;
    std::string_view bytes = found->second.substr(8, length);
    // The stored length can include the terminator and padding: 8 bytes holding "Report" and two
    // zeros give "Report".
    if (const std::size_t end = bytes.find('\0'); end != std::string_view::npos)
        bytes = bytes.substr(0, end);
    std::string value;
    if (set.codePage == 65001) {
        value = text::repairedUtf8(bytes);
    } else if (set.codePage == 1252) {
        for (const char byte : bytes)
            value += text::fromScalar(text::fromWindows1252(static_cast<unsigned char>(byte)));
    } else {
        return std::nullopt; // other code pages are not decoded
    }
    value = text::trimmedWithNewlines(value);
    if (value.empty())
        return std::nullopt;
    return value;
}

std::optional<std::chrono::system_clock::time_point> timeProperty(const PropertySet& set, std::uint32_t id)
{
    const auto found = set.values.find(id);
    if (found == set.values.end() || found->second.size() < 12 || u32(found->second, 0) != 0x40 /* VT_FILETIME */)
        return std::nullopt;
    // The low half is stored first, then the high half.
    const std::uint64_t ticks = u32(found->second, 4) | (static_cast<std::uint64_t>(u32(found->second, 8)) << 32);
    // 100-nanosecond ticks since 1601-01-01; zero means "not set".
    constexpr std::uint64_t unixEpoch = 116444736000000000ULL;
    // Half the epoch value falls around 1785, so zero and very small values are refused, and the
    // upper bound lies in late 2069. Within these limits the signed subtraction below cannot
    // overflow.
    if (ticks <= unixEpoch / 2 || ticks > unixEpoch + 100ULL * 365 * 86400 * 10000000ULL)
        return std::nullopt;
    // Signed, because dates before 1970 come out negative. A value 10000000 ticks past the epoch
    // is one second after 1970 began.
    const auto since1970 = static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(unixEpoch);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(since1970)));
}

void readLegacyOffice(const ReadOnlyFile& file, DocumentMetadata& metadata)
{
    const auto compound = CompoundFile::open(file);
    if (!compound)
        return;
    if (const auto summary = compound->stream(u"\u0005SummaryInformation", maxPropertyStreamBytes)) {
        // The set points into summary, which stays alive for this whole block; the strings and
        // dates taken from it are copies.
        if (const auto set = firstSection(*summary)) {
            metadata.title = stringProperty(*set, 2);
            metadata.creationDate = timeProperty(*set, 12);
            metadata.pageCount = integerProperty(*set, 14);
        }
    }
    // Reached also when the first stream is missing or malformed, so a slide count can be found
    // without a title or date.
    if (!metadata.pageCount) {
        if (const auto document = compound->stream(u"\u0005DocumentSummaryInformation", maxPropertyStreamBytes))
            if (const auto set = firstSection(*document))
                metadata.pageCount = integerProperty(*set, 7);
    }
}

} // namespace

DocumentMetadata DocumentMetadata::read(const std::filesystem::path& file)
{
    const auto opened = ReadOnlyFile::open(file);
    if (!opened)
        return {};
    return read(*opened);
}

DocumentMetadata DocumentMetadata::read(const ReadOnlyFile& file)
{
    DocumentMetadata metadata;
    const auto archive = ZipReader::open(file, maxArchiveBytes);
    if (!archive) {
        readLegacyOffice(file, metadata);
        return metadata;
    }
    const auto& entries = archive->entries();
    // The first match wins. Either of the two Office entries is enough, as a missing one just
    // leaves its values absent. An archive with none of these names gives empty metadata.
    if (entries.contains("docProps/core.xml") || entries.contains("docProps/app.xml"))
        readOfficeOpenXml(*archive, metadata);
    else if (entries.contains("meta.xml"))
        readOpenDocument(*archive, metadata);
    else if (entries.contains("META-INF/container.xml"))
        readEpub(*archive, metadata);
    return metadata;
}

} // namespace lumaro

/*
 * Turns an office archive into a title and a capped list of lines. The entries present select the
 * reader, and each part's XML is fed to a collector that gathers paragraphs, attribute values or
 * rows. The readers share one line store, which trims, drops blanks and tells how many lines are
 * still wanted, so paragraph parts past the cap are not parsed. The exact cut to maxLines comes
 * last, because the store may overshoot.
 */
#include "extraction/XMLText.h"

#include "extraction/XMLTextCollector.h"
#include "extraction/XMLTextSheetCollector.h"
#include "extraction/ZipReader.h"
#include "platform/XmlEventParser.h"
#include "text/Unicode.h"

#include <algorithm>
#include <charconv>

namespace lumaro::XMLText {

namespace {

// The parse result is ignored because the collector already holds whatever was gathered, whether
// the parse ended normally, at a fault or at the bound.
std::vector<std::string> run(std::string_view xml, Collector collector)
{
    (void)XmlEventParser::parse(xml, collector);
    return collector.out();
}

// Gathers parts' lines until the cap is reached, so that a huge or repeated part is not
// parsed further than the lines it can still contribute.
class Lines {
public:
    // At least one line is wanted even for a maxLines of 0, so that extract can tell a document
    // with text from an empty one. It then cuts the list to nothing but still returns a result.
    explicit Lines(std::size_t maxLines) : wanted_(std::max<std::size_t>(maxLines, 1)) { }
    [[nodiscard]] bool full() const { return all_.size() >= wanted_; }
    // Call only while full() is false: append may go past wanted_, and the unsigned subtraction
    // would then wrap to a huge number.
    [[nodiscard]] std::size_t remaining() const { return wanted_ - all_.size(); }
    // Keeps the lines trimmed and non-empty; the order does not change.
    void append(const std::vector<std::string>& lines)
    {
        // The cap is not checked here, so a long list of sheet names or rows is taken whole and
        // cut at the end of extract.
        for (const auto& line : lines) {
            std::string trimmed = text::trimmedWithNewlines(line);
            if (!trimmed.empty())
                all_.push_back(std::move(trimmed));
        }
    }
    void appendParagraphs(const std::optional<std::string>& xml, std::vector<std::string> names,
        std::optional<std::string> runName)
    {
        // With 40 lines wanted and 37 held, the bound is 3 and the parser stops after three more
        // paragraphs.
        if (xml && !full())
            append(run(*xml, Collector(std::move(names), std::move(runName), Collector::Bound { .paragraphs = remaining() })));
    }
    [[nodiscard]] const std::vector<std::string>& all() const { return all_; }

private:
    std::size_t wanted_;
    std::vector<std::string> all_;
};

std::optional<std::string> firstTitle(const ZipReader& archive, const std::string& entry)
{
    const auto xml = archive.data(entry);
    if (!xml)
        return std::nullopt;
    // A blank first title counts too and ends the parse. It is returned as present, so extract
    // does not go on to meta.xml.
    const auto titles = run(*xml, Collector({ "dc:title" }, std::nullopt, Collector::Bound { .paragraphs = 1, .countBlank = true }));
    if (titles.empty())
        return std::nullopt;
    return titles.front();
}

void readPresentation(const ZipReader& archive, Lines& lines)
{
    // Entry names sort as text, which puts slide10 before slide2; the numeric key restores 2
    // before 10.
    std::vector<std::pair<std::int64_t, std::string>> slides;
    for (const auto& [name, entry] : archive.entries()) {
        if (name.starts_with("ppt/slides/slide") && name.ends_with(".xml"))
            slides.emplace_back(slideNumber(name), name);
    }
    // Equal keys keep the entries' name order.
    std::stable_sort(slides.begin(), slides.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& slide : slides) {
        if (lines.full())
            break;
        lines.appendParagraphs(archive.data(slide.second), { "a:p" }, "a:t");
    }
}

void readSpreadsheet(const ZipReader& archive, Lines& lines)
{
    if (const auto workbook = archive.data("xl/workbook.xml"))
        lines.append(attributeValues(*workbook, "sheet", "name"));
    std::vector<std::string> shared;
    // Read without a bound, so empty strings keep their places: cells refer to shared strings by
    // index, and dropping one would shift all later ones.
    if (const auto strings = archive.data("xl/sharedStrings.xml"))
        shared = paragraphs(*strings, "si", std::string("t"));
    if (const auto sheet = archive.data("xl/worksheets/sheet1.xml")) {
        SheetCollector rows(std::move(shared), maxSheetRows);
        (void)XmlEventParser::parse(*sheet, rows);
        lines.append(rows.out());
    } else {
        // Without a first sheet the shared strings themselves stand in for the rows.
        lines.append(shared);
    }
}

} // namespace

std::vector<std::string> paragraphs(std::string_view xml, const std::string& paragraph,
    const std::optional<std::string>& runName)
{
    return run(xml, Collector({ paragraph }, runName));
}

std::vector<std::string> paragraphs(std::string_view xml, const std::vector<std::string>& paragraphNames,
    const std::optional<std::string>& runName, std::optional<std::size_t> maxVisible)
{
    if (maxVisible)
        return run(xml, Collector(paragraphNames, runName, Collector::Bound { .paragraphs = *maxVisible }));
    return run(xml, Collector(paragraphNames, runName));
}

std::vector<std::string> attributeValues(std::string_view xml, const std::string& element, const std::string& attribute)
{
    return run(xml, Collector(element, attribute));
}

std::int64_t slideNumber(std::string_view entryName)
{
    // Digits from the whole path are joined, so "ppt/slides/slide12.xml" gives 12.
    std::string digits;
    for (const char32_t c : text::scalars(entryName)) {
        if (!text::isNumericScalar(c))
            continue;
        // Only ASCII digits read as a decimal; numerals of other kinds make no key.
        if (c < U'0' || c > U'9')
            return 0;
        digits += static_cast<char>(c);
    }
    std::int64_t key = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
    // No digits, or a number too large for 64 bits, gives the key 0 and sorts such a slide to the
    // front.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return key;
}

std::optional<Extraction> extract(const std::filesystem::path& file, std::size_t maxLines)
{
    const auto opened = ReadOnlyFile::open(file);
    if (!opened)
        return std::nullopt;
    return extract(*opened, maxLines);
}

std::optional<Extraction> extract(const ReadOnlyFile& file, std::size_t maxLines)
{
    const auto archive = ZipReader::open(file, maxArchiveBytes);
    if (!archive)
        return std::nullopt;

    std::optional<std::string> title = firstTitle(*archive, "docProps/core.xml");
    if (!title)
        title = firstTitle(*archive, "meta.xml");

    Lines lines(maxLines);
    const auto& entries = archive->entries();
    // One slide entry is enough, and this test comes before the other kinds.
    const bool presentation = std::any_of(entries.begin(), entries.end(),
        [](const auto& entry) { return entry.first.starts_with("ppt/slides/slide"); });
    if (presentation) {
        readPresentation(*archive, lines);
    } else if (entries.contains("xl/workbook.xml")) {
        readSpreadsheet(*archive, lines);
    } else if (const auto document = archive->data("word/document.xml")) {
        lines.appendParagraphs(document, { "w:p" }, "w:t");
    } else if (const auto content = archive->data("content.xml")) {
        lines.appendParagraphs(content, { "text:p" }, std::nullopt);
        // This second pass puts headings after all paragraphs instead of in document order, and it
        // is skipped once the paragraphs have reached the cap.
        lines.appendParagraphs(content, { "text:h" }, std::nullopt);
    }

    Extraction result;
    result.lines = lines.all();
    if (title)
        result.title = text::trimmedWithNewlines(*title);
    // Must come before the cut below, which can empty the list when maxLines is 0.
    if (result.lines.empty() && (!result.title || result.title->empty()))
        return std::nullopt;
    if (result.lines.size() > maxLines)
        result.lines.resize(maxLines);
    return result;
}

} // namespace lumaro::XMLText

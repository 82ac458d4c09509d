/*
 * Reads a word-processing archive in two steps: the body part, which must be there, then the
 * properties part, which may be missing. One flag picks the part and element names of the two
 * formats, and the same XML helper extracts paragraphs and single values.
 */
#include "extraction/OfficeTextDocument.h"

#include "extraction/XMLText.h"
#include "extraction/ZipReader.h"
#include "text/Iso8601.h"

#include <vector>

namespace lumaro {

namespace {

// A missing part and a missing element both give nothing; the limit of 1 ends the search at the
// first value.
std::optional<std::string> firstValue(const std::optional<std::string>& xml, const std::string& element)
{
    if (!xml)
        return std::nullopt;
    const auto values = XMLText::paragraphs(*xml, std::vector<std::string> { element }, std::nullopt, 1);
    if (values.empty())
        return std::nullopt;
    return values.front();
}

} // namespace

std::optional<OfficeTextDocument> OfficeTextDocument::read(const ReadOnlyFile& file, Kind kind,
    std::int64_t maxBytes, std::size_t maxLines)
{
    const auto archive = ZipReader::open(file, maxBytes);
    if (!archive)
        return std::nullopt;
    const bool word = kind == Kind::officeOpenXml;
    const auto body = archive->data(word ? "word/document.xml" : "content.xml");
    if (!body)
        return std::nullopt;

    OfficeTextDocument document;
    // Word text is taken only from the w:t elements inside a paragraph; OpenDocument names no
    // inner element.
    const auto paragraphs = word
        ? XMLText::paragraphs(*body, std::vector<std::string> { "w:p" }, std::string("w:t"), maxLines)
        : XMLText::paragraphs(*body, std::vector<std::string> { "text:h", "text:p" }, std::nullopt, maxLines);
    for (const auto& paragraph : paragraphs) {
        document.text += paragraph;
        document.text += '\n';
    }
    const auto properties = archive->data(word ? "docProps/core.xml" : "meta.xml");
    document.title = firstValue(properties, "dc:title");
    if (const auto created = firstValue(properties, word ? "dcterms:created" : "meta:creation-date"))
        document.creationDate = text::parseIso8601(*created);
    // A body without paragraphs still gives a document, with empty text.
    return document;
}

} // namespace lumaro

/*
 * Assembles document packages and metadata with known contents for tests of readers. epubArchive
 * gathers the manifest, spine and metadata as strings while it adds chapters and cover, and writes
 * the package document last, once they are complete. summaryInformation lays out a binary property
 * set whose offsets depend on the sizes of the values before them. Titles, dates and chapter
 * bodies go in unescaped.
 */
#include "support/PackageFixtures.h"

namespace lumaro::testing {

ZipWriter epubArchive(const EpubBook& book)
{
    ZipWriter zip;
    // The EPUB container format requires mimetype to be the first entry, so it is added before
    // anything else.
    zip.add("mimetype", "application/epub+zip", 0);
    zip.add("META-INF/container.xml",
        R"(<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">)"
        R"(<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>)");
    std::string manifest;
    std::string spine;
    for (std::size_t index = 0; index < book.chapters.size(); ++index) {
        const std::string id = "ch" + std::to_string(index + 1);
        // The href is relative to OEBPS/content.opf and percent-encoded, while the archive entry
        // has a real space. The first chapter gets the id ch1, the href text/chapitre%201.xhtml
        // and the entry OEBPS/text/chapitre 1.xhtml, so a reader must decode the href to find it.
        manifest += R"(<item id=")" + id + R"(" href="text/chapitre%20)" + std::to_string(index + 1)
            + R"(.xhtml" media-type="application/xhtml+xml"/>)";
        spine += R"(<itemref idref=")" + id + R"("/>)";
        zip.add("OEBPS/text/chapitre " + std::to_string(index + 1) + ".xhtml",
            R"(<?xml version="1.0" encoding="utf-8"?><!DOCTYPE html><html xmlns="http://www.w3.org/1999/xhtml"><head><title>Titre de page</title></head><body>)"
                + book.chapters[index] + "</body></html>");
    }
    std::string metadata;
    if (!book.title.empty())
        metadata += "<dc:title>" + book.title + "</dc:title>";
    if (!book.date.empty())
        metadata += "<dc:date>" + book.date + "</dc:date>";
    if (!book.cover.empty()) {
        // EPUB 2 marks the cover through a meta element whose content is the manifest id, so the
        // two must match; EPUB 3 uses a property on the item. The first form also puts the image
        // outside OEBPS, so its href has to climb one level.
        if (book.epub2Cover) {
            metadata += R"(<meta name="cover" content="couverture"/>)";
            manifest += R"(<item id="couverture" href="../images/cover.png" media-type="image/png"/>)";
            zip.add("images/cover.png", book.cover);
        } else {
            manifest += R"(<item id="img" href="images/cover.png" media-type="image/png" properties="cover-image"/>)";
            zip.add("OEBPS/images/cover.png", book.cover);
        }
    }
    zip.add("OEBPS/content.opf",
        R"(<?xml version="1.0" encoding="utf-8"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">)"
        R"(<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">)" + metadata + "</metadata><manifest>" + manifest
            + "</manifest><spine>" + spine + "</spine></package>");
    return zip;
}

namespace {

void put32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string summaryInformation(std::uint16_t codePage, const std::string& titleBytes, std::uint64_t createdTicks,
    std::int32_t pageCount)
{
    std::vector<std::pair<std::uint32_t, std::string>> properties;
    std::string value;
    put32(value, 2); // VT_I2
    value += static_cast<char>(codePage & 0xFF);
    value += static_cast<char>(codePage >> 8);
    value += std::string(2, '\0');
    properties.emplace_back(1, value);
    if (!titleBytes.empty()) {
        value.clear();
        put32(value, 0x1E); // VT_LPSTR, counted with its terminating zero
        put32(value, static_cast<std::uint32_t>(titleBytes.size() + 1));
        value += titleBytes;
        value += '\0';
        // Values are padded to 4 bytes to keep the next one aligned; the count written above
        // leaves the padding out. A 4-byte title takes 8 + 4 + 1 = 13 bytes and grows to 16.
        while (value.size() % 4 != 0)
            value += '\0';
        properties.emplace_back(2, value);
    }
    if (createdTicks != 0) {
        value.clear();
        put32(value, 0x40); // VT_FILETIME
        // The 64-bit time is stored low half first.
        put32(value, static_cast<std::uint32_t>(createdTicks & 0xFFFFFFFF));
        put32(value, static_cast<std::uint32_t>(createdTicks >> 32));
        properties.emplace_back(12, value);
    }
    if (pageCount != 0) {
        value.clear();
        put32(value, 3); // VT_I4
        put32(value, static_cast<std::uint32_t>(pageCount));
        properties.emplace_back(14, value);
    }
    std::string section;
    std::string values;
    // The section starts with its size and property count, 8 bytes, then an id and an offset for
    // each property. Offsets count from the start of the section. With a code page and a 3-byte
    // title, the header is 24 bytes, the code page value sits at 24, the title at 32, and the
    // section is 44 bytes long.
    const std::uint32_t headerSize = 8 + 8 * static_cast<std::uint32_t>(properties.size());
    std::string index;
    for (const auto& [id, bytes] : properties) {
        put32(index, id);
        put32(index, headerSize + static_cast<std::uint32_t>(values.size()));
        values += bytes;
    }
    put32(section, headerSize + static_cast<std::uint32_t>(values.size()));
    put32(section, static_cast<std::uint32_t>(properties.size()));
    section += index + values;

    std::string stream;
    stream += "\xFE\xFF";
    stream += std::string(2, '\0'); // version
    put32(stream, 0x00020005);      // system identifier
    stream += std::string(16, '\0'); // class identifier
    put32(stream, 1);
    // FMTID_SummaryInformation F29F85E0-4FF9-1068-AB91-08002B27B3D9
    const unsigned char formatId[16] = { 0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10, 0xAB, 0x91, 0x08, 0x00, 0x2B,
        0x27, 0xB3, 0xD9 };
    stream.append(reinterpret_cast<const char*>(formatId), 16);
    // The section's offset in the stream: 44 bytes are written so far and this field adds 4,
    // giving 48, where the section is appended.
    put32(stream, static_cast<std::uint32_t>(stream.size() + 4));
    return stream + section;
}

std::string appPropertiesXml(const std::string& countElement, int count)
{
    std::string body;
    // countElement is a bare element name: Slides with a count of 12 gives a Slides element
    // holding 12. An empty name leaves the count out whatever its value.
    if (!countElement.empty())
        body = "<" + countElement + ">" + std::to_string(count) + "</" + countElement + ">";
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">)"
           "<Application>Microsoft Office PowerPoint</Application>"
        + body + "</Properties>";
}

} // namespace lumaro::testing

#include "support/PackageFixtures.h"

namespace lumaro::testing {

ZipWriter epubArchive(const EpubBook& book)
{
    ZipWriter zip;
    zip.add("mimetype", "application/epub+zip", 0);
    zip.add("META-INF/container.xml",
        R"(<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">)"
        R"(<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>)");
    std::string manifest;
    std::string spine;
    for (std::size_t index = 0; index < book.chapters.size(); ++index) {
        const std::string id = "ch" + std::to_string(index + 1);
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

std::string appPropertiesXml(const std::string& countElement, int count)
{
    std::string body;
    if (!countElement.empty())
        body = "<" + countElement + ">" + std::to_string(count) + "</" + countElement + ">";
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">)"
           "<Application>Microsoft Office PowerPoint</Application>"
        + body + "</Properties>";
}

} // namespace lumaro::testing

/*
 * Builds XML parts by joining the caller's fragments with a fixed shell that binds the namespace
 * prefixes. The paragraph helpers make fragments and the document functions enclose them:
 * wordParagraph suits wordDocumentXml, and slideParagraph suits slideXml. Nothing is escaped, so
 * text with an ampersand or a less-than sign must arrive as entities, and fragments can use only
 * the prefixes their shell binds.
 */
#include "support/OfficeFixtures.h"

namespace lumaro::testing {

namespace {
// Built during dynamic initialisation, so the functions that use it must not be called from
// initialisers of static objects in other source files.
const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";
}

std::string wordDocumentXml(const std::string& body)
{
    return declaration
        + R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" + body
        + "<w:sectPr/></w:body></w:document>";
}

std::string corePropertiesXml(const std::string& titleElement, const std::string& created)
{
    // titleElement is a complete element with its tags, using a prefix bound here such as dc; an
    // empty string leaves the title out.
    return declaration
        + R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
          R"(xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" )"
          R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
        + titleElement + "<dc:creator>Jeanne</dc:creator>"
        + (created.empty() ? "" : R"(<dcterms:created xsi:type="dcterms:W3CDTF">)" + created + "</dcterms:created>")
        + "</cp:coreProperties>";
}

std::string openDocumentContentXml(const std::string& body)
{
    // The shell itself uses only the office prefix; text is bound for the elements in body.
    return declaration
        + R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
          R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3">)"
          "<office:body><office:text>"
        + body + "</office:text></office:body></office:document-content>";
}

std::string openDocumentMetaXml(const std::string& titleElement, const std::string& created)
{
    return declaration
        + R"(<office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
          R"(xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0">)"
          "<office:meta>"
        + titleElement + (created.empty() ? "" : "<meta:creation-date>" + created + "</meta:creation-date>")
        + "</office:meta></office:document-meta>";
}

std::string wordParagraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

std::string slideParagraph(const std::string& text) { return "<a:p><a:r><a:t>" + text + "</a:t></a:r></a:p>"; }

std::string slideXml(const std::string& paragraphs)
{
    return declaration
        + R"(<p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
          R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"><p:cSld><p:spTree><p:sp><p:txBody>)"
        + paragraphs + "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
}

} // namespace lumaro::testing

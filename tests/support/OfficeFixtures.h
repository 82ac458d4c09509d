// XML parts of office documents, written the way the office suites write them, for tests
// that build DOCX, XLSX, PPTX and ODF archives with ZipWriter.
#pragma once

#include <string>

namespace lumaro::testing {

// One w:p paragraph of a single run of text.
[[nodiscard]] std::string wordParagraph(const std::string& text);
// word/document.xml around a body of w:p elements.
[[nodiscard]] std::string wordDocumentXml(const std::string& body);
// docProps/core.xml; an empty created date is left out.
[[nodiscard]] std::string corePropertiesXml(const std::string& titleElement, const std::string& created = {});
// content.xml around the office:text body.
[[nodiscard]] std::string openDocumentContentXml(const std::string& body);
// meta.xml; an empty creation date is left out.
[[nodiscard]] std::string openDocumentMetaXml(const std::string& titleElement, const std::string& created = {});
// One a:p paragraph of a single run of text.
[[nodiscard]] std::string slideParagraph(const std::string& text);
// One slide part around a body of a:p elements.
[[nodiscard]] std::string slideXml(const std::string& paragraphs);

} // namespace lumaro::testing

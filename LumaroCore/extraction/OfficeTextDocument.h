// The text, title and creation time of a word-processing document stored as a ZIP archive
// of XML parts: Office Open XML (word/document.xml, docProps/core.xml) or OpenDocument
// text (content.xml, meta.xml). Headings and paragraphs come in document order.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lumaro {

class ReadOnlyFile;

struct OfficeTextDocument {
    enum class Kind { officeOpenXml, openDocument };

    std::string text; // paragraphs separated by "\n"
    std::optional<std::string> title;
    std::optional<std::chrono::system_clock::time_point> creationDate;

    // Nothing when the archive or its main part cannot be read. Stops after maxLines
    // paragraphs with text.
    [[nodiscard]] static std::optional<OfficeTextDocument> read(const ReadOnlyFile& file, Kind kind,
        std::int64_t maxBytes, std::size_t maxLines);
};

} // namespace lumaro

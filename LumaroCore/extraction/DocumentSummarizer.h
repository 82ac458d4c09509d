// Reads text documents (plain text, source code, JSON, CSV, Markdown, RTF, HTML, Word and
// OpenDocument text) into a content summary of kind document. The format comes from the
// file's extension alone. Reading fails with SummarizerError: unsupportedType for an
// extension without a format, unreadable for a file over the size limit or one whose main
// content cannot be read. The HTML helpers are shared with the e-mail reader.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro {

struct DocumentSummarizer {
    static constexpr std::size_t prefixBytes = 65536;
    static constexpr std::size_t maxLines = 60;

    // HTML to plain text: script and style elements and every tag become a space, then the
    // six entities are decoded. Line breaks and runs of spaces are left for cleanLines().
    [[nodiscard]] static std::string plainText(std::string_view html);
    // The six entities in the order they are replaced.
    [[nodiscard]] static const std::vector<std::pair<std::string, std::string>>& htmlEntities();

    // Up to maxBytes of the file, decoded; throws SummarizerError::unreadable.
    [[nodiscard]] static std::string readPrefix(const std::filesystem::path& file, std::size_t maxBytes);
    // UTF-8, tolerating a cut multi-byte character at the end, else ISO Latin-1.
    [[nodiscard]] static std::string decodeText(std::string_view bytes);
    // Lines trimmed of spaces and tabs, the empty ones dropped, the first 60 kept.
    [[nodiscard]] static std::vector<std::string> cleanLines(std::string_view text);
};

} // namespace lumaro

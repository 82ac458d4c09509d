// Text lines and title of office documents stored as ZIP archives of XML parts: Office Open
// XML presentations, spreadsheets and word-processing documents, and OpenDocument files.
// The kind is recognised from the archive's entry names, never from the content type.
// Nothing here throws; an archive that cannot be read gives nothing, a part that cannot be
// read contributes nothing, and a malformed part keeps what was gathered before the fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {
class ReadOnlyFile;
}

namespace lumaro::XMLText {

struct Extraction {
    std::optional<std::string> title; // trimmed; may be empty when there are lines
    std::vector<std::string> lines;   // trimmed, non-empty, at most maxLines
    friend bool operator==(const Extraction&, const Extraction&) = default;
};

inline constexpr std::int64_t maxArchiveBytes = 200 * 1024 * 1024;
inline constexpr std::size_t maxSheetRows = 40;

[[nodiscard]] std::optional<Extraction> extract(const std::filesystem::path& file, std::size_t maxLines);
// The same from a file the caller holds open.
[[nodiscard]] std::optional<Extraction> extract(const ReadOnlyFile& file, std::size_t maxLines);

// Texts of all paragraphs in document order, untrimmed, empty ones included. With a run
// name only character data inside runs counts. Several paragraph names count as one kind
// (OpenDocument headings and paragraphs in document order). With maxVisible, only
// paragraphs with visible text are kept, and reading stops once that many are found.
[[nodiscard]] std::vector<std::string> paragraphs(std::string_view xml, const std::string& paragraph,
    const std::optional<std::string>& run);
[[nodiscard]] std::vector<std::string> paragraphs(std::string_view xml, const std::vector<std::string>& paragraphNames,
    const std::optional<std::string>& run, std::optional<std::size_t> maxVisible = std::nullopt);
// The attribute's value on every element of that name that carries it, in document order.
[[nodiscard]] std::vector<std::string> attributeValues(std::string_view xml, const std::string& element,
    const std::string& attribute);
// The sort key of a slide part: its numeric characters read as a decimal integer, else 0.
[[nodiscard]] std::int64_t slideNumber(std::string_view entryName);

} // namespace lumaro::XMLText

// Title, page or slide count, creation date and text content that an office document or an
// EPUB book declares inside itself, read in place of a desktop metadata index (Linux has
// none that every desktop runs): OOXML docProps/core.xml and docProps/app.xml, OpenDocument
// meta.xml, the EPUB package document and the text of its first reading-order documents,
// and the OLE summary information of legacy binary Office files (xls, ppt), which gives no
// text content. Never fails: anything missing, malformed or over its bound is absent.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lumaro {

class ReadOnlyFile;

struct DocumentMetadata {
    // The most text content gathered, in bytes of UTF-8.
    static constexpr std::size_t maxTextBytes = 64 * 1024;
    // The most reading-order documents of a book read for its text.
    static constexpr std::size_t maxSpineDocuments = 8;

    std::optional<std::string> title;
    std::optional<std::int64_t> pageCount;
    std::optional<std::chrono::system_clock::time_point> creationDate;
    std::optional<std::string> textContent;

    [[nodiscard]] static DocumentMetadata read(const std::filesystem::path& file);
    // The same from a file the caller holds open.
    [[nodiscard]] static DocumentMetadata read(const ReadOnlyFile& file);
};

} // namespace lumaro

// Reads text documents (plain text, source code, JSON, CSV, Markdown, RTF, HTML, Word and
// OpenDocument text) into a content summary of kind document. The format comes from the
// file's extension alone. Reading fails with SummarizerError: unsupportedType for an
// extension without a format, unreadable for a file over the size limit or one whose main
// content cannot be read. The HTML helpers are shared with the e-mail reader.
#pragma once

#include "naming/ContentSummary.h"
#include "platform/ContentType.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro {

class ReadOnlyFile;

struct DocumentSummarizer {
    static constexpr std::size_t prefixBytes = 65536;
    static constexpr std::size_t maxLines = 60;

    // Formats read as documents with structure (Linux readers: our ZIP and XML readers for
    // Word and OpenDocument, libxml2 for HTML, our own RTF parser).
    enum class DocumentType { officeOpenXml, wordBinary, openDocument, rtf, rtfd, html, webArchive };

    struct Format {
        enum class Reading { attributed, plain };
        Reading reading = Reading::plain;
        std::optional<DocumentType> documentType; // attributed formats only
        std::string formatName;
        friend bool operator==(const Format&, const Format&) = default;
    };

    struct Extracted {
        std::optional<std::string> title; // through cleanDocumentTitle()
        std::optional<std::chrono::system_clock::time_point> creationDate;
        std::string formatName;
        std::vector<std::string> lines; // at most 60
        friend bool operator==(const Extracted&, const Extracted&) = default;
    };

    std::int64_t maxFileBytes = 52428800;

    // The content types the router sends here.
    [[nodiscard]] static const std::vector<ContentType>& supportedTypes();
    [[nodiscard]] static const std::vector<std::string>& markdownExtensions();

    // Throws SummarizerError, or CancellationError once stop is asked. The name gives the
    // format; the content comes from the file opened once (here, or by the caller).
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& file, std::stop_token stop = {}) const;
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& file, const ReadOnlyFile& opened,
        std::stop_token stop = {}) const;
    [[nodiscard]] Extracted extract(const std::filesystem::path& file) const;
    [[nodiscard]] Extracted extract(const std::filesystem::path& file, const ReadOnlyFile& opened) const;

    // The extension in lower case.
    [[nodiscard]] static std::optional<Format> format(std::string_view extension);
    [[nodiscard]] static std::optional<std::string> codeLanguage(std::string_view extension);

    // The two ways of reading the open file; both throw SummarizerError::unreadable.
    [[nodiscard]] Extracted readAttributed(const std::filesystem::path& file, const ReadOnlyFile& opened,
        DocumentType documentType, const std::string& formatName) const;
    [[nodiscard]] static Extracted readPlain(const std::filesystem::path& file, const ReadOnlyFile& opened,
        const std::string& formatName);

    // HTML to plain text: script and style elements and every tag become a space, then the
    // six entities are decoded. Line breaks and runs of spaces are left for cleanLines().
    [[nodiscard]] static std::string plainText(std::string_view html);
    // The six entities in the order they are replaced.
    [[nodiscard]] static const std::vector<std::pair<std::string, std::string>>& htmlEntities();
    // The first title element, as plain text, through cleanDocumentTitle().
    [[nodiscard]] static std::optional<std::string> htmlTitle(std::string_view html);
    // The first Markdown heading with text within the first 30 lines, through cleanDocumentTitle().
    [[nodiscard]] static std::optional<std::string> markdownTitle(std::string_view markdown);

    // Up to maxBytes of the file, decoded; throws SummarizerError::unreadable.
    [[nodiscard]] static std::string readPrefix(const std::filesystem::path& file, std::size_t maxBytes);
    // UTF-8, tolerating a cut multi-byte character at the end, else ISO Latin-1.
    [[nodiscard]] static std::string decodeText(std::string_view bytes);
    // Lines trimmed of spaces and tabs, the empty ones dropped, the first 60 kept.
    [[nodiscard]] static std::vector<std::string> cleanLines(std::string_view text);
};

} // namespace lumaro

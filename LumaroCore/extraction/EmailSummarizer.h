// Reader of saved e-mail messages (.eml): sender, date, subject and up to 40 lines of body
// text, through a small parser of our own for RFC 5322 headers, RFC 2045/2046 MIME bodies
// and RFC 2047 encoded words. It reads at most the first 256 KiB of a file, so attachments
// past that are never touched. Only opening or reading the file can fail
// (SummarizerError::unreadable), besides a stop (CancellationError); malformed headers,
// encodings and bodies degrade to whatever can be read.
#pragma once

#include "naming/ContentSummary.h"
#include "platform/ContentType.h"
#include "platform/ReadOnlyFile.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

struct EmailSummarizer {
    // Lower-case header name to value; the last occurrence of a name wins.
    using Headers = std::map<std::string, std::string, std::less<>>;
    // Raw octets, not necessarily UTF-8.
    using Bytes = std::string;

    struct Message {
        std::optional<std::string> subject;
        std::optional<std::string> from;
        std::optional<std::string> dateHeader;
        std::optional<std::chrono::system_clock::time_point> date;
        std::vector<std::string> body;
        friend bool operator==(const Message&, const Message&) = default;
    };

    // One part of a multipart body; its body is still in its transfer encoding.
    struct Part {
        Headers headers;
        std::string body;
        friend bool operator==(const Part&, const Part&) = default;
    };

    static constexpr std::size_t maxHeadBytes = 262144;
    static constexpr std::size_t maxBodyLines = 40;
    // Multipart bodies nested deeper than this are not searched for text.
    static constexpr int maxMultipartDepth = 4;

    // The types the router sends here: the mail-message type, then the type of ".eml".
    [[nodiscard]] static const std::vector<ContentType>& supportedTypes();
    // Tried in order, with the en_US_POSIX locale.
    [[nodiscard]] static const std::vector<std::string>& dateFormats();

    // Throws SummarizerError::unreadable when the file cannot be opened or read, and
    // CancellationError once stop is asked.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, std::stop_token stop = {}) const;
    // The same from the open file.
    [[nodiscard]] ContentSummary summarize(const std::filesystem::path& url, const ReadOnlyFile& file,
        std::stop_token stop = {}) const;
    [[nodiscard]] static Message readMessage(const std::filesystem::path& url);
    [[nodiscard]] static Message readMessage(const std::filesystem::path& url, const ReadOnlyFile& file);
    // The text of the file's first maxHeadBytes bytes.
    [[nodiscard]] static std::string readHead(const std::filesystem::path& url);
    [[nodiscard]] static std::string readHead(const std::filesystem::path& url, const ReadOnlyFile& file);

    [[nodiscard]] static Headers parseHeaders(std::string_view block);
    [[nodiscard]] static std::optional<std::chrono::system_clock::time_point> parseDate(
        std::string_view value);
    [[nodiscard]] static std::string decodeEncodedWords(std::string_view value);
    [[nodiscard]] static std::string decodeWord(
        std::string_view text, std::string_view encoding, std::string_view charset);
    [[nodiscard]] static std::optional<std::string> displayName(std::string_view from);
    [[nodiscard]] static std::vector<std::string> bodyLines(const Headers& headers, std::string_view body);
    [[nodiscard]] static std::vector<Part> splitMultipart(std::string_view body, std::string_view boundary);
    [[nodiscard]] static std::optional<std::string> parameter(std::string_view name, std::string_view value);
    [[nodiscard]] static std::string decodePart(const Headers& headers, std::string_view body);
    [[nodiscard]] static Bytes decodeBase64(std::string_view text);
    [[nodiscard]] static Bytes decodeQuotedPrintable(std::string_view text, bool underscoreAsSpace);
    [[nodiscard]] static std::string decodeCharset(std::string_view bytes, std::string_view charset);

    // Text of the file's bytes: UTF-8 (an incomplete character cut at maxHeadBytes dropped),
    // else ISO Latin-1.
    [[nodiscard]] static std::string decodeHead(std::string_view bytes);
};

} // namespace lumaro

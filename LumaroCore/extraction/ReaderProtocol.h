// The line protocol between the reading worker and its client: one request per line,
// {"id":N,"path":"..."}, and one answer per line, {"id":N,"summary":{...}} with the content
// summary's own coding or {"id":N,"error":{"type":"unreadable","payload":"..."}} with the
// summariser error's case and payload. Both sides code through here so they cannot drift.
#pragma once

#include "extraction/SummarizerError.h"
#include "naming/ContentSummary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lumaro::reader {

struct Request {
    std::int64_t id = 0;
    std::string path;
};

// A request line as the worker sees it: an id with its path, an id whose path is missing
// or not a string (answered with an error), or nothing usable (no object, no integer id).
struct ParsedRequest {
    std::int64_t id = 0;
    std::optional<std::string> path;
};

struct Answer {
    std::int64_t id = 0;
    std::variant<ContentSummary, SummarizerError> result;
};

// One line each, without the line feed; the path must be valid UTF-8.
[[nodiscard]] std::string requestLine(const Request& request);
[[nodiscard]] std::string answerLine(const Answer& answer);

[[nodiscard]] std::optional<ParsedRequest> parseRequest(std::string_view line);
// Throws DecodingError for anything that is not a well-formed answer: a line nested deeper
// than an answer needs is refused before it is parsed, and the id must be a JSON integer.
[[nodiscard]] Answer parseAnswer(std::string_view line);

} // namespace lumaro::reader

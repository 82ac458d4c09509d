/*
 * Translates between the reading worker's requests and answers and their one-line JSON form. Each
 * direction has a writer and a parser, and an id carried through both lets ReaderProcess match an
 * answer to its request. The request parser reports bad input as an empty result, while the answer
 * parser throws DecodingError, which ReaderProcess treats as a failed worker.
 */
#include "extraction/ReaderProtocol.h"

#include <array>
#include <utility>

namespace lumaro::reader {

namespace {

struct ErrorCoding {
    SummarizerError::Case errorCase;
    std::string_view type;
};

// An answer object, its summary, the summary's label list and a label.
constexpr int maxAnswerNesting = 8;

// These strings are what travels, and errorFromJson() compares against the same three; a new case
// has to be added in both places.
constexpr std::array<ErrorCoding, 3> errorCodings { {
    { SummarizerError::Case::unsupportedType, "unsupportedType" },
    { SummarizerError::Case::unreadable, "unreadable" },
    { SummarizerError::Case::locked, "locked" },
} };

// A reader's text that is not valid UTF-8 must not end the answer: it is replaced.
std::string dumped(const Json& json)
{
    // The indent of -1 keeps everything on one line, and line breaks inside strings are escaped,
    // so the newline ReaderProcess appends is the only one in a message.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json errorJson(const SummarizerError& error)
{
    // Stands for an error case that has no entry in the table.
    std::string_view type = "unreadable";
    for (const auto& coding : errorCodings) {
        if (coding.errorCase == error.errorCase())
            type = coding.type;
    }
    // The payload's meaning depends on the type: a content type for unsupportedType, a file path
    // for the other cases.
    const std::string payload
        = error.errorCase() == SummarizerError::Case::unsupportedType ? error.type() : error.file().string();
    return Json { { "type", type }, { "payload", payload } };
}

SummarizerError errorFromJson(const Json& json)
{
    const std::string type = json::requiredString(json, "type");
    std::string payload = json::requiredString(json, "payload");
    if (type == "unsupportedType")
        return SummarizerError::unsupportedType(std::move(payload));
    if (type == "unreadable")
        return SummarizerError::unreadable(std::move(payload));
    if (type == "locked")
        return SummarizerError::locked(std::move(payload));
    throw DecodingError("unknown error type");
}

} // namespace

std::string requestLine(const Request& request)
{
    return dumped(Json { { "id", request.id }, { "path", request.path } });
}

std::string answerLine(const Answer& answer)
{
    Json json = Json::object();
    json["id"] = answer.id;
    if (const auto* summary = std::get_if<ContentSummary>(&answer.result))
        json["summary"] = summary->toJson();
    else
        json["error"] = errorJson(std::get<SummarizerError>(answer.result));
    return dumped(json);
}

std::optional<ParsedRequest> parseRequest(std::string_view line)
{
    // With exceptions off, malformed text yields a discarded value, which fails the object test
    // below.
    const Json json = Json::parse(line, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto id = json.find("id");
    if (id == json.end() || !id->is_number_integer())
        return std::nullopt;
    ParsedRequest request;
    request.id = id->get<std::int64_t>();
    // A missing or non-string path does not reject the request: the id is kept, so the caller
    // still knows which request it was.
    const auto path = json.find("path");
    if (path != json.end() && path->is_string())
        request.path = path->get<std::string>();
    return request;
}

Answer parseAnswer(std::string_view line)
{
    const Json json = json::parse(line, maxAnswerNesting);
    if (!json.is_object())
        throw DecodingError("an answer is an object");
    Answer answer;
    const auto id = json.find("id");
    if (id == json.end() || !id->is_number_integer())
        throw DecodingError("an answer's id is an integer");
    answer.id = id->get<std::int64_t>();
    const bool hasSummary = json.contains("summary");
    // Equal flags mean both members are present or both are absent, and either way the answer is
    // refused.
    if (hasSummary == json.contains("error"))
        throw DecodingError("an answer holds either a summary or an error");
    if (hasSummary)
        answer.result = ContentSummary::fromJson(json::member(json, "summary"));
    else
        answer.result = errorFromJson(json::member(json, "error"));
    return answer;
}

} // namespace lumaro::reader

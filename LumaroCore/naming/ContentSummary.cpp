/*
 * Turns a summary's lines into one text of bounded length and converts the summary to and from
 * JSON. The letter count is taken from that bounded text, so it ignores lines that were cut away.
 * Kinds are stored by name through one table, which both directions share. Decoding builds a fresh
 * summary and throws on the first bad value, so no partial result escapes.
 */
#include "naming/ContentSummary.h"

#include "naming/LetterCount.h"
#include "text/Unicode.h"

#include <array>

namespace lumaro {

namespace {

// The position of a name is the numeric value of its enumerator, so this order must follow the
// enumeration. The names are also what stored JSON contains; changing one makes older data
// undecodable.
constexpr std::array<std::string_view, 11> kindNames { "screenshot", "photo", "image", "pdf", "document",
    "spreadsheet", "presentation", "email", "audio", "video", "ebook" };

// The smallest room worth cutting a line into; below it the line is left out.
constexpr std::size_t minimumCutRoom = 21;

// A null member counts as absent, so it leaves the optional field empty instead of failing on its
// type.
bool present(const Json& json, const char* key) { return json.contains(key) && !json.at(key).is_null(); }

} // namespace

// at() throws for a value beyond the table instead of reading past its end.
std::string_view rawValue(ContentSummary::Kind kind) { return kindNames.at(static_cast<std::size_t>(kind)); }

std::optional<ContentSummary::Kind> kindFromRawValue(std::string_view raw)
{
    for (std::size_t i = 0; i < kindNames.size(); ++i)
        if (kindNames[i] == raw)
            return static_cast<ContentSummary::Kind>(i);
    return std::nullopt;
}

const std::vector<ContentSummary::Kind>& allKinds()
{
    // Built once from the name table, so a kind without a name there would not be listed.
    static const std::vector<ContentSummary::Kind> kinds = [] {
        std::vector<ContentSummary::Kind> all;
        for (std::size_t i = 0; i < kindNames.size(); ++i)
            all.push_back(static_cast<ContentSummary::Kind>(i));
        return all;
    }();
    return kinds;
}

std::string ContentSummary::text() const
{
    std::string result;
    std::size_t length = 0; // in characters
    // With a limit of 100 and 60 characters taken, a line of 39 fits exactly, as 60 + 39 + 1 =
    // 100. A line of 40 is cut to the 39 left. With 80 taken the room is 19, below the minimum, so
    // the line is dropped. In both failing cases the loop ends, and later lines are not tried even
    // if they are short enough.
    for (const auto& line : lines) {
        const std::size_t n = text::characterCount(line);
        // Every line is charged one separator, the first one too.
        if (length + n + 1 <= maxTextLength) {
            if (!result.empty()) {
                result += '\n';
                ++length;
            }
            result += line;
            length += n;
            continue;
        }
        // The comparison guards an unsigned subtraction: once the text fills the whole limit, the
        // difference would wrap to a huge number.
        const std::size_t room = maxTextLength - 1 >= length ? maxTextLength - 1 - length : 0;
        if (room < minimumCutRoom)
            break;
        if (!result.empty())
            result += '\n';
        // Cutting by characters keeps a multi-byte character from being split, which would leave
        // invalid UTF-8.
        result += text::prefixCharacters(line, room);
        break;
    }
    return result;
}

std::int64_t ContentSummary::letterCount() const { return lumaro::letterCount(text()); }

Json ContentSummary::toJson() const
{
    Json json = Json::object();
    json["kind"] = rawValue(kind);
    json["lines"] = lines;
    // Written even when empty, because fromJson requires the key; the optional fields below are
    // simply omitted when unset.
    Json labelList = Json::array();
    for (const auto& label : labels)
        labelList.push_back(Json { { "identifier", label.identifier }, { "confidence", label.confidence } });
    json["labels"] = labelList;
    if (documentTitle)
        json["documentTitle"] = *documentTitle;
    if (pageCount)
        json["pageCount"] = *pageCount;
    if (pixelWidth)
        json["pixelWidth"] = *pixelWidth;
    if (pixelHeight)
        json["pixelHeight"] = *pixelHeight;
    // Stored as a number of seconds, which fromReferenceSeconds turns back into a time point when
    // decoding.
    if (date)
        json["date"] = json::referenceSeconds(*date);
    json["textFromOCR"] = textFromOCR;
    if (period)
        json["period"] = period->toJson();
    if (duration)
        json["duration"] = *duration;
    json["textFromSpeech"] = textFromSpeech;
    if (formatName)
        json["formatName"] = *formatName;
    return json;
}

ContentSummary ContentSummary::fromJson(const Json& json)
{
    ContentSummary summary;
    const auto kind = kindFromRawValue(json::requiredString(json, "kind"));
    if (!kind)
        throw DecodingError("unknown kind");
    summary.kind = *kind;

    const Json& lineList = json::member(json, "lines");
    // Checked before the loop because this kind of JSON value can also be iterated when it is an
    // object or a single value, which would then pass for a list.
    if (!lineList.is_array())
        throw DecodingError("\"lines\" is not a list");
    // One bad entry rejects the whole summary; skipping it would silently change the text that
    // titles are judged by.
    for (const auto& line : lineList) {
        if (!line.is_string())
            throw DecodingError("\"lines\" holds a value that is not a string");
        summary.lines.push_back(line.get<std::string>());
    }
    const Json& labelList = json::member(json, "labels");
    if (!labelList.is_array())
        throw DecodingError("\"labels\" is not a list");
    for (const auto& label : labelList)
        summary.labels.push_back(
            Label { json::requiredString(label, "identifier"), json::requiredDouble(label, "confidence") });

    // Optional means the member may be missing or null; once present it goes through the same
    // typed reader as a required one.
    if (present(json, "documentTitle"))
        summary.documentTitle = json::requiredString(json, "documentTitle");
    if (present(json, "pageCount"))
        summary.pageCount = json::requiredInt(json, "pageCount");
    if (present(json, "pixelWidth"))
        summary.pixelWidth = json::requiredInt(json, "pixelWidth");
    if (present(json, "pixelHeight"))
        summary.pixelHeight = json::requiredInt(json, "pixelHeight");
    if (present(json, "date"))
        summary.date = json::fromReferenceSeconds(json::requiredDouble(json, "date"));
    // Unlike the optional members around it, this flag must be present; toJson writes it in every
    // case.
    summary.textFromOCR = json::requiredBool(json, "textFromOCR");
    if (present(json, "period"))
        summary.period = DocumentPeriodExtractor::Period::fromJson(json.at("period"));
    if (present(json, "duration"))
        summary.duration = json::requiredDouble(json, "duration");
    summary.textFromSpeech = json::requiredBool(json, "textFromSpeech");
    if (present(json, "formatName"))
        summary.formatName = json::requiredString(json, "formatName");
    return summary;
}

} // namespace lumaro

/*
 * Keeps a small JSON record of what was done with a file in an extended attribute of the file
 * itself. Both writers encode a version 1 marker; write() throws when the attribute cannot be set,
 * writeIfSameFile() answers false. read() gives nothing for a value it cannot fetch or decode.
 */
#include "files/ProcessedMarker.h"

#include "files/RenameError.h"
#include "text/Json.h"

#include <cstdint>
#include <vector>

namespace lumaro::ProcessedMarker {

namespace {
// The kernel refuses larger values (XATTR_SIZE_MAX); a bigger size is not ours.
constexpr long maxValueBytes = 64 * 1024;
}

// These strings are the stored form: changing one makes markers already on disk undecodable.
std::string_view rawValue(State state)
{
    switch (state) {
    case State::renamed:
        return "renamed";
    case State::undone:
        return "undone";
    case State::ignored:
        return "ignored";
    case State::skipped:
        return "skipped";
    }
    return {};
}

std::optional<State> stateFromRawValue(std::string_view raw)
{
    // Inverts rawValue() by trying each state, so a new state must join this list or decode() will
    // reject its markers.
    for (State state : { State::renamed, State::undone, State::ignored, State::skipped })
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

std::string encode(const Marker& marker)
{
    Json json = Json::object();
    json["version"] = marker.version;
    json["state"] = std::string(rawValue(marker.state));
    json["originalName"] = marker.originalName;
    json["date"] = json::referenceSeconds(marker.date);
    return json.dump();
}

std::optional<Marker> decode(std::string_view bytes)
{
    try {
        const Json json = json::parse(bytes);
        const Json& version = json::member(json, "version");
        // The version must be an integer, so 1.0 is refused, but no particular number is required.
        if (!version.is_number_integer())
            return std::nullopt;
        const auto state = stateFromRawValue(json::requiredString(json, "state"));
        if (!state)
            return std::nullopt;
        Marker marker;
        // An unsigned value above INT64_MAX would turn negative in the signed field;
        // 9223372036854775808 is held at 9223372036854775807 instead.
        marker.version = version.is_number_unsigned() && version.get<std::uint64_t>() > INT64_MAX
            ? INT64_MAX
            : version.get<std::int64_t>();
        marker.state = *state;
        marker.originalName = json::requiredString(json, "originalName");
        marker.date = json::fromReferenceSeconds(json::requiredDouble(json, "date"));
        return marker;
    } catch (const DecodingError&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

void write(const std::filesystem::path& url, State state, std::string_view originalName,
    std::chrono::system_clock::time_point date, const FileOperations& files)
{
    const std::string value = encode(Marker { 1, state, std::string(originalName), date });
    if (const int error = files.setAttribute(url, attributeName, value.data(), value.size()); error != 0)
        throw RenameError::system(error);
}

bool writeIfSameFile(const std::filesystem::path& url, const FileIdentity& expected, State state,
    std::string_view originalName, std::chrono::system_clock::time_point date, const FileOperations& files)
{
    std::string value;
    try {
        // Encoding throws for a name that is not valid UTF-8. Here that counts as a marker not
        // written, whereas write() lets the exception out.
        value = encode(Marker { 1, state, std::string(originalName), date });
    } catch (const Json::exception&) {
        return false;
    }
    return files.setAttributeOnFile(url, expected.device, expected.inode, attributeName, value.data(), value.size())
        == 0;
}

std::optional<Marker> read(const std::filesystem::path& url, const FileOperations& files)
{
    const long size = files.getAttribute(url, attributeName, nullptr, 0);
    // The first call only asks for the size. Below 1 covers a failure and an empty value alike.
    if (size < 1 || size > maxValueBytes)
        return std::nullopt;
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    // A value whose size changed between the two calls is dropped rather than decoded in part.
    if (files.getAttribute(url, attributeName, buffer.data(), buffer.size()) != size)
        return std::nullopt;
    return decode(std::string_view(buffer.data(), buffer.size()));
}

// Tests presence without decoding, so a file whose value read() cannot decode still counts as
// marked.
bool isMarked(const std::filesystem::path& url, const FileOperations& files)
{
    return files.getAttribute(url, attributeName, nullptr, 0) > 0;
}

} // namespace lumaro::ProcessedMarker

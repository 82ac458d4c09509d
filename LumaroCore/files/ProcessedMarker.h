// The mark the system leaves on a file it has handled: an extended attribute on the entry
// itself (never through a symbolic link) holding compact JSON with the state, the name the
// file had before and the date. Any non-empty value keeps the file out of automatic
// processing, whatever happens to the history.
#pragma once

#include "files/FileIdentity.h"
#include "platform/FileOperations.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::ProcessedMarker {

// Linux keeps attributes of unprivileged programs in the "user." namespace.
inline constexpr const char* attributeName = "user.com.lumaro.processed";

enum class State { renamed, undone, ignored, skipped };

[[nodiscard]] std::string_view rawValue(State state);
// Only the four exact raw values make a state.
[[nodiscard]] std::optional<State> stateFromRawValue(std::string_view raw);

struct Marker {
    std::int64_t version = 1;
    State state = State::renamed;
    std::string originalName;
    std::chrono::system_clock::time_point date;

    friend bool operator==(const Marker&, const Marker&) = default;
};

// The attribute's bytes: {"version":1,"state":...,"originalName":...,"date":...}. Throws
// the JSON library's error when the name is not valid UTF-8.
[[nodiscard]] std::string encode(const Marker& marker);
// Nothing unless the bytes are a JSON object with all four members of the right types and
// a known state; other members are ignored, any version is accepted.
[[nodiscard]] std::optional<Marker> decode(std::string_view bytes);

// Creates or replaces the marker. Throws RenameError::system with the errno of lsetxattr.
void write(const std::filesystem::path& url, State state, std::string_view originalName,
    std::chrono::system_clock::time_point date, const FileOperations& files = FileOperations::system());
// Writes the marker on the file at url only when it still is `expected`, through one
// descriptor opened without following links, so that a file which took the name meanwhile
// is never marked in its place. Whether it was written: another file, a vanished one or any
// failure of the write is skipped without a word, as callers that merely record a state want.
bool writeIfSameFile(const std::filesystem::path& url, const FileIdentity& expected, State state,
    std::string_view originalName, std::chrono::system_clock::time_point date,
    const FileOperations& files = FileOperations::system());
// Nothing on any failure: no attribute, empty value, a value changed while read, bad JSON.
[[nodiscard]] std::optional<Marker> read(const std::filesystem::path& url,
    const FileOperations& files = FileOperations::system());
// Whether the attribute exists with at least one byte.
[[nodiscard]] bool isMarked(const std::filesystem::path& url, const FileOperations& files = FileOperations::system());

} // namespace lumaro::ProcessedMarker

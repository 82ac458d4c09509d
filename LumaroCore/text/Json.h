// JSON coding for the system's records: keys in declaration order, dates as seconds since
// 2001-01-01 00:00:00 UTC (a double), as the stored records and the marker expect.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumaro {

using Json = nlohmann::ordered_json;

// A coded form that lacks a required key or holds a value of the wrong type.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

[[nodiscard]] double referenceSeconds(std::chrono::system_clock::time_point when);
[[nodiscard]] std::chrono::system_clock::time_point fromReferenceSeconds(double seconds);

// Required members: throw DecodingError when missing or of the wrong type.
[[nodiscard]] const Json& member(const Json& object, const char* key);
[[nodiscard]] std::string requiredString(const Json& object, const char* key);
[[nodiscard]] std::int64_t requiredInt(const Json& object, const char* key);
[[nodiscard]] double requiredDouble(const Json& object, const char* key);
[[nodiscard]] bool requiredBool(const Json& object, const char* key);
// Parses text, turning a syntax error into DecodingError.
[[nodiscard]] Json parse(std::string_view text);
// The same for text from a process that may be hostile: arrays and objects nested deeper
// than maxDepth are a DecodingError before any document is built, so that no recursion over
// it can overflow the stack.
[[nodiscard]] Json parse(std::string_view text, int maxDepth);

} // namespace json
} // namespace lumaro

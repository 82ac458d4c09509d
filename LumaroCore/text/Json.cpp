/*
 * Converts clock times to and from seconds counted from 2001, reads required members of JSON
 * objects and parses text. The typed readers all fetch their value through member, so a missing
 * key fails the same way in each, and then check the type themselves. The parse with a depth limit
 * scans the raw text first and hands it to the plain parse only when the scan passes.
 */
#include "text/Json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumaro::json {

namespace {
// 2001-01-01 00:00:00 UTC in seconds since the Unix epoch.
constexpr double referenceEpoch = 978307200.0;
}

// Whole seconds and the fraction are converted apart: a nanosecond count of today's dates
// does not fit a double exactly, so converting it whole turns .25 s into .2499998 s.
double referenceSeconds(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto since = when.time_since_epoch();
    // floor, unlike a cast, rounds towards the past, so the fraction stays in 0 to 1 before 1970
    // too: -0.25 s splits into -1 and 0.75.
    const auto whole = floor<seconds>(since);
    const double fraction = duration<double>(since - whole).count();
    return static_cast<double>(whole.count() - static_cast<std::int64_t>(referenceEpoch)) + fraction;
}

std::chrono::system_clock::time_point fromReferenceSeconds(double seconds)
{
    using namespace std::chrono;
    // NaN and the infinities cannot be cast to an integer; they give the clock's epoch.
    if (!std::isfinite(seconds))
        return system_clock::time_point();
    // Beyond ±30,000 years the nanosecond clock would overflow.
    const double whole = std::clamp(std::floor(seconds), -9.0e11, 9.0e11);
    const auto wholeSeconds = std::chrono::seconds(static_cast<std::int64_t>(whole) + static_cast<std::int64_t>(referenceEpoch));
    const auto fraction = duration_cast<system_clock::duration>(duration<double>(std::clamp(seconds - whole, 0.0, 1.0)));
    return system_clock::time_point(duration_cast<system_clock::duration>(wholeSeconds) + fraction);
}

// The reference points into object, so it holds only while object lives and is not changed.
const Json& member(const Json& object, const char* key)
{
    if (!object.is_object())
        throw DecodingError(std::string("expected an object holding \"") + key + "\"");
    const auto it = object.find(key);
    // An explicit null counts as missing.
    if (it == object.end() || it->is_null())
        throw DecodingError(std::string("missing key \"") + key + "\"");
    return *it;
}

std::string requiredString(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (!value.is_string())
        throw DecodingError(std::string("\"") + key + "\" is not a string");
    return value.get<std::string>();
}

std::int64_t requiredInt(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // A whole number written as a float, such as 3.0, is accepted; 3.5 is refused. The bound lies
    // just under 2^63, about 9.22e18, beyond which the cast to int64 would be undefined.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return static_cast<std::int64_t>(d);
    }
    throw DecodingError(std::string("\"") + key + "\" is not an integer");
}

double requiredDouble(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (!value.is_number())
        throw DecodingError(std::string("\"") + key + "\" is not a number");
    return value.get<double>();
}

bool requiredBool(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (!value.is_boolean())
        throw DecodingError(std::string("\"") + key + "\" is not a Boolean");
    return value.get<bool>();
}

Json parse(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // Brackets inside strings must not count, so the scan follows quotes and skips the character
    // after a backslash; without that, the \" in "a\"[" would seem to end the string.
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // With maxDepth 1, "[[1]]" fails at its second bracket.
            if (++depth > maxDepth)
                throw DecodingError("nested deeper than " + std::to_string(maxDepth));
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return parse(text);
}

Json parse(std::string_view text)
{
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        throw DecodingError(error.what());
    }
}

} // namespace lumaro::json

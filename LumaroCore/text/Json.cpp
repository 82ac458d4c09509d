#include "text/Json.h"

#include <cmath>

namespace lumaro::json {

namespace {
// 2001-01-01 00:00:00 UTC in seconds since the Unix epoch.
constexpr double referenceEpoch = 978307200.0;
}

double referenceSeconds(std::chrono::system_clock::time_point when)
{
    return std::chrono::duration<double>(when.time_since_epoch()).count() - referenceEpoch;
}

std::chrono::system_clock::time_point fromReferenceSeconds(double seconds)
{
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(seconds + referenceEpoch)));
}

const Json& member(const Json& object, const char* key)
{
    if (!object.is_object())
        throw DecodingError(std::string("expected an object holding \"") + key + "\"");
    const auto it = object.find(key);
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

Json parse(std::string_view text)
{
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        throw DecodingError(error.what());
    }
}

} // namespace lumaro::json

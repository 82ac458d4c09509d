/*
 * Stores a period as a JSON object and reads it back; a month outside 1 to 12 passes through
 * unchanged.
 */
#include "naming/Period.h"

namespace lumaro::DocumentPeriodExtractor {

Json Period::toJson() const
{
    Json json = Json::object();
    json["month"] = month;
    json["year"] = year;
    return json;
}

Period Period::fromJson(const Json& json)
{
    return Period { json::requiredInt(json, "month"), json::requiredInt(json, "year") };
}

} // namespace lumaro::DocumentPeriodExtractor

/*
 * Converts an outcome to JSON and back: toJson() writes the case the variant holds, while
 * fromJson() first makes sure that exactly one case is present, then leaves the inner parts to
 * Proposal and ContentSummary.
 */
#include "files/PipelineOutcome.h"

namespace lumaro {

Json PipelineOutcome::toJson() const
{
    Json json = Json::object();
    if (const Proposal* made = asProposal()) {
        json["proposal"] = made->toJson();
        return json;
    }
    const Nothing& none = std::get<Nothing>(value);
    Json body = Json::object();
    body["reason"] = none.reason;
    if (none.summary)
        body["summary"] = none.summary->toJson();
    json["nothing"] = std::move(body);
    return json;
}

PipelineOutcome PipelineOutcome::fromJson(const Json& json)
{
    // Other members (the tool's "file") are ignored; exactly one case must be there.
    if (!json.is_object() || json.contains("proposal") == json.contains("nothing"))
        throw DecodingError("an outcome holds either \"proposal\" or \"nothing\"");
    // The test above leaves exactly one key, so neither lookup below meets a missing member of the
    // const object.
    if (json.contains("proposal"))
        return proposal(Proposal::fromJson(json["proposal"]));
    const Json& body = json["nothing"];
    if (!body.is_object())
        throw DecodingError("\"nothing\" is not an object");
    std::optional<ContentSummary> summary;
    // A missing summary and a null one both mean none; toJson() leaves the member out.
    if (const auto found = body.find("summary"); found != body.end() && !found->is_null())
        summary = ContentSummary::fromJson(*found);
    return nothing(json::requiredString(body, "reason"), std::move(summary));
}

} // namespace lumaro

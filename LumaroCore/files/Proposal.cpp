/*
 * Derives the two names a proposal stands for and carries the proposal to and from JSON. Both
 * names are computed on demand from the stored path, so they describe the file as it was when
 * analysed, even if it has moved since. fromJson reads back the keys toJson writes and either
 * returns a complete proposal or throws.
 */
#include "files/Proposal.h"

#include "files/FileNameParts.h"

namespace lumaro {

std::string Proposal::fileName() const
{
    // The extension comes from the file and the policy from the proposal itself, so later changes
    // to the user's settings do not alter this name.
    return policy.fileName(baseName, FileNameParts::extension(url));
}

std::string Proposal::originalName() const
{
    return FileNameParts::name(url);
}

Json Proposal::toJson() const
{
    Json json = Json::object();
    json["id"] = id.string();
    json["url"] = url.string();
    // Left out rather than written as null; fromJson takes both forms as no identity.
    if (identity)
        json["identity"] = identity->toJson();
    json["title"] = title;
    json["baseName"] = baseName;
    json["source"] = rawValue(source);
    json["confidence"] = confidence;
    json["summary"] = summary.toJson();
    json["summarizeSeconds"] = summarizeSeconds;
    json["generateSeconds"] = generateSeconds;
    json["policy"] = policy.toJson();
    return json;
}

Proposal Proposal::fromJson(const Json& json)
{
    if (!json.is_object())
        throw DecodingError("a proposal is not an object");
    Proposal proposal;
    // The text is parsed before it is assigned, so a malformed id is rejected instead of leaving
    // the proposal with a default one.
    const auto id = Uuid::parse(json::requiredString(json, "id"));
    if (!id)
        throw DecodingError("\"id\" is not a UUID");
    proposal.id = *id;
    proposal.url = json::requiredString(json, "url");
    if (const auto found = json.find("identity"); found != json.end() && !found->is_null())
        proposal.identity = FileIdentity::fromJson(*found);
    proposal.title = json::requiredString(json, "title");
    proposal.baseName = json::requiredString(json, "baseName");
    const auto source = sourceFromRawValue(json::requiredString(json, "source"));
    if (!source)
        throw DecodingError("\"source\" is neither \"model\" nor \"fallback\"");
    proposal.source = *source;
    proposal.confidence = json::requiredDouble(json, "confidence");
    proposal.summary = ContentSummary::fromJson(json::member(json, "summary"));
    proposal.summarizeSeconds = json::requiredDouble(json, "summarizeSeconds");
    proposal.generateSeconds = json::requiredDouble(json, "generateSeconds");
    proposal.policy = NamingPolicy::fromJson(json::member(json, "policy"));
    return proposal;
}

} // namespace lumaro

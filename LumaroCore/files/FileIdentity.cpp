/*
 * Takes a file's device and inode from its status and carries the pair through JSON as two
 * numbers, which are checked again when read back.
 */
#include "files/FileIdentity.h"

namespace lumaro {

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& url, const FileOperations& files)
{
    FileStatus status;
    if (files.status(url, status) != 0)
        return std::nullopt;
    return FileIdentity { status.device, status.inode };
}

Json FileIdentity::toJson() const
{
    Json json = Json::object();
    json["device"] = device;
    json["inode"] = inode;
    return json;
}

namespace {

std::uint64_t requiredUnsigned(const Json& json, const char* key)
{
    const Json& value = json::member(json, key);
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    // A non-negative number may also be held as a signed integer, so a signed 7 is accepted, while
    // -1 and 7.0 reach the throw.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    throw DecodingError(std::string("\"") + key + "\" is not an unsigned integer");
}

} // namespace

FileIdentity FileIdentity::fromJson(const Json& json)
{
    return FileIdentity { requiredUnsigned(json, "device"), requiredUnsigned(json, "inode") };
}

} // namespace lumaro

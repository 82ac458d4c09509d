/*
 * Builds history entries and converts their status and file identity to and from the stored text
 * and integers. The stored fields are the only state: status, path and identity are worked out
 * from them, so a change to a field shows at the next read.
 */
#include "store/RenameRecord.h"

#include <bit>

namespace lumaro {

// Takes the values without reporting a write, as suits a row that RecordSet has just read.
RenameRecord::RenameRecord(Fields fields) : fields_(std::move(fields)) { }

// The record is only in memory until a MainContext inserts and saves it.
std::shared_ptr<RenameRecord> RenameRecord::create(const Commit& commit)
{
    Fields fields;
    fields.id = Uuid::random();
    fields.date = std::chrono::system_clock::now();
    fields.folderPath = commit.folderPath;
    fields.originalName = commit.originalName;
    fields.newName = commit.newName;
    if (commit.identity) {
        fields.device = storedNumber(commit.identity->device);
        fields.inode = storedNumber(commit.identity->inode);
    }
    fields.statusRaw = rawValue(Status::pending);
    fields.sourceRaw = commit.source == ConfidenceScorer::Source::fallback ? "fallback" : "model";
    fields.confidence = commit.confidence;
    fields.automatic = commit.automatic;
    fields.batchID = commit.batchID;
    return std::make_shared<RenameRecord>(std::move(fields));
}

// Must stay in step with rawValue: a status added only there would read back as failed.
RenameRecord::Status RenameRecord::statusFrom(std::string_view raw)
{
    if (raw == "pending")
        return Status::pending;
    if (raw == "done")
        return Status::done;
    if (raw == "undone")
        return Status::undone;
    return Status::failed;
}

std::string RenameRecord::rawValue(Status status)
{
    switch (status) {
    case Status::pending:
        return "pending";
    case Status::done:
        return "done";
    case Status::failed:
        return "failed";
    case Status::undone:
        return "undone";
    }
    return "failed";
}

// Keeps numbers above the signed maximum: 2^64 - 1 is stored as -1 and identity() turns it back.
std::int64_t RenameRecord::storedNumber(std::uint64_t number)
{
    return std::bit_cast<std::int64_t>(number);
}

std::filesystem::path RenameRecord::url() const
{
    // newName has to be relative, because joining an absolute path would replace the folder.
    return std::filesystem::path(fields_.folderPath) / fields_.newName;
}

std::optional<FileIdentity> RenameRecord::identity() const
{
    // One zero alone still counts as an identity.
    if (fields_.device == 0 && fields_.inode == 0)
        return std::nullopt;
    return FileIdentity { std::bit_cast<std::uint64_t>(fields_.device), std::bit_cast<std::uint64_t>(fields_.inode) };
}

void RenameRecord::setIdentity(const std::optional<FileIdentity>& value)
{
    const std::int64_t device = value ? storedNumber(value->device) : 0;
    const std::int64_t inode = value ? storedNumber(value->inode) : 0;
    // Equal numbers report nothing, so the record is not marked for an update.
    if (device == fields_.device && inode == fields_.inode)
        return;
    fields_.device = device;
    fields_.inode = inode;
    // Called once both numbers are set, so a listener never sees a half-changed identity.
    fieldWritten();
}

} // namespace lumaro

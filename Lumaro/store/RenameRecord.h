// One entry of the rename history. Its thirteen stored fields are kept in the order of the
// RenameRecord table's columns; status, url and identity are derived on each read.
// Records are created, read and written on the main thread only.
#pragma once

#include "files/FileIdentity.h"
#include "naming/ConfidenceScorer.h"
#include "platform/Uuid.h"
#include "store/StoredRecord.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

class RenameRecord : public StoredRecord {
    Q_OBJECT

public:
    enum class Status { pending, done, failed, undone };

    struct Fields {
        Uuid id;
        std::chrono::system_clock::time_point date;
        std::string folderPath;
        std::string originalName;
        std::string newName;
        std::int64_t device = 0;
        std::int64_t inode = 0;
        std::string statusRaw = "pending";
        std::string sourceRaw = "model";
        double confidence = 0;
        bool automatic = false;
        std::optional<std::string> errorMessage;
        std::optional<Uuid> batchID;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // What the commit of a rename knows when it creates the record.
    struct Commit {
        std::string folderPath;
        std::string originalName;
        std::string newName;
        std::optional<FileIdentity> identity;
        ConfidenceScorer::Source source = ConfidenceScorer::Source::model;
        double confidence = 0;
        bool automatic = false;
        std::optional<Uuid> batchID;
    };

    explicit RenameRecord(Fields fields);

    // A new record: a new id, now as its date, status "pending", no error message; device and
    // inode 0 without an identity, sourceRaw "fallback" for a fallback title, else "model".
    [[nodiscard]] static std::shared_ptr<RenameRecord> create(const Commit& commit);

    // Exact, case-sensitive: any string but the four raw values reads as failed.
    [[nodiscard]] static Status statusFrom(std::string_view raw);
    [[nodiscard]] static std::string rawValue(Status status);
    // The signed value stored for an unsigned device or inode number: the same 64 bits.
    [[nodiscard]] static std::int64_t storedNumber(std::uint64_t number);

    [[nodiscard]] const Fields& fields() const { return fields_; }
    [[nodiscard]] const Uuid& id() const { return fields_.id; }
    [[nodiscard]] std::chrono::system_clock::time_point date() const { return fields_.date; }
    [[nodiscard]] const std::string& folderPath() const { return fields_.folderPath; }
    [[nodiscard]] const std::string& originalName() const { return fields_.originalName; }
    [[nodiscard]] const std::string& newName() const { return fields_.newName; }
    [[nodiscard]] std::int64_t device() const { return fields_.device; }
    [[nodiscard]] std::int64_t inode() const { return fields_.inode; }
    [[nodiscard]] const std::string& statusRaw() const { return fields_.statusRaw; }
    [[nodiscard]] const std::string& sourceRaw() const { return fields_.sourceRaw; }
    [[nodiscard]] double confidence() const { return fields_.confidence; }
    [[nodiscard]] bool automatic() const { return fields_.automatic; }
    [[nodiscard]] const std::optional<std::string>& errorMessage() const { return fields_.errorMessage; }
    [[nodiscard]] const std::optional<Uuid>& batchID() const { return fields_.batchID; }

    [[nodiscard]] Status status() const { return statusFrom(fields_.statusRaw); }
    // folderPath taken as a folder, with newName inside it; nothing checks that it exists.
    [[nodiscard]] std::filesystem::path url() const;
    // Nothing when device and inode are both 0; otherwise their bits as unsigned numbers.
    [[nodiscard]] std::optional<FileIdentity> identity() const;

    void setId(const Uuid& value) { assign(fields_.id, value); }
    void setDate(std::chrono::system_clock::time_point value) { assign(fields_.date, value); }
    void setFolderPath(std::string value) { assign(fields_.folderPath, std::move(value)); }
    void setOriginalName(std::string value) { assign(fields_.originalName, std::move(value)); }
    void setNewName(std::string value) { assign(fields_.newName, std::move(value)); }
    void setDevice(std::int64_t value) { assign(fields_.device, value); }
    void setInode(std::int64_t value) { assign(fields_.inode, value); }
    void setStatusRaw(std::string value) { assign(fields_.statusRaw, std::move(value)); }
    void setSourceRaw(std::string value) { assign(fields_.sourceRaw, std::move(value)); }
    void setConfidence(double value) { assign(fields_.confidence, value); }
    void setAutomatic(bool value) { assign(fields_.automatic, value); }
    void setErrorMessage(std::optional<std::string> value) { assign(fields_.errorMessage, std::move(value)); }
    void setBatchID(std::optional<Uuid> value) { assign(fields_.batchID, std::move(value)); }

    void setStatus(Status value) { setStatusRaw(rawValue(value)); }
    // Stores the identity's numbers bit for bit (0 and 0 without one); one change signal.
    void setIdentity(const std::optional<FileIdentity>& value);

private:
    Fields fields_;
};

} // namespace lumaro

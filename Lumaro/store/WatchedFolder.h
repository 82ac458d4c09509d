// One folder the user chose to watch. Its six stored fields are kept in the order of the
// WatchedFolder table's columns. Created, read and written on the main thread only.
#pragma once

#include "platform/Uuid.h"
#include "store/StoredRecord.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumaro {

class WatchedFolder : public StoredRecord {
    Q_OBJECT

public:
    struct Fields {
        Uuid id;
        std::string path;
        std::vector<std::uint8_t> bookmark;
        std::chrono::system_clock::time_point addedAt;
        bool enabled = true;
        bool automatic = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    explicit WatchedFolder(Fields fields);
    // A folder added now: a new id, the location's path, enabled, in proposal mode.
    WatchedFolder(const std::filesystem::path& url, std::vector<std::uint8_t> bookmark);

    [[nodiscard]] const Fields& fields() const { return fields_; }
    [[nodiscard]] const Uuid& id() const { return fields_.id; }
    [[nodiscard]] const std::string& path() const { return fields_.path; }
    [[nodiscard]] const std::vector<std::uint8_t>& bookmark() const { return fields_.bookmark; }
    [[nodiscard]] std::chrono::system_clock::time_point addedAt() const { return fields_.addedAt; }
    [[nodiscard]] bool enabled() const { return fields_.enabled; }
    [[nodiscard]] bool automatic() const { return fields_.automatic; }

    // The name a file manager shows for the folder: the last component of its path
    // (a trailing slash aside; "/" for the root).
    [[nodiscard]] std::string displayName() const;

    void setId(const Uuid& value) { assign(fields_.id, value); }
    void setPath(std::string value) { assign(fields_.path, std::move(value)); }
    void setBookmark(std::vector<std::uint8_t> value) { assign(fields_.bookmark, std::move(value)); }
    void setAddedAt(std::chrono::system_clock::time_point value) { assign(fields_.addedAt, value); }
    void setEnabled(bool value) { assign(fields_.enabled, value); }
    void setAutomatic(bool value) { assign(fields_.automatic, value); }

private:
    Fields fields_;
};

} // namespace lumaro

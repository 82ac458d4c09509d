// A file named by its device and inode: it survives renames, and tells a file from another
// one that took its name meanwhile.
#pragma once

#include "platform/FileOperations.h"
#include "text/Json.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace lumaro {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    // The entry's own identity (a symbolic link is not followed); nothing when statx fails.
    [[nodiscard]] static std::optional<FileIdentity> of(const std::filesystem::path& url,
        const FileOperations& files = FileOperations::system());

    [[nodiscard]] Json toJson() const;
    // Throws DecodingError when "device" or "inode" is missing or not an unsigned integer.
    [[nodiscard]] static FileIdentity fromJson(const Json& json);
};

} // namespace lumaro

template <>
struct std::hash<lumaro::FileIdentity> {
    std::size_t operator()(const lumaro::FileIdentity& identity) const noexcept
    {
        const std::size_t h = std::hash<std::uint64_t> {}(identity.device);
        return h ^ (std::hash<std::uint64_t> {}(identity.inode) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

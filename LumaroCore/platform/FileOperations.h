// The file-system calls of the file pipeline, as one seam: the system's own calls by
// default, replaceable in tests for the states this machine cannot produce on demand
// (immutable files, file systems without user attributes or without exclusive rename).
// Every call works on the entry itself and never follows a symbolic link. Failures are
// returned as errno values, never thrown.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct FileTime {
    std::int64_t seconds = 0; // since 1970-01-01 00:00:00 UTC
    std::uint32_t nanoseconds = 0;

    [[nodiscard]] std::chrono::system_clock::time_point timePoint() const
    {
        return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
    }

    friend bool operator==(const FileTime&, const FileTime&) = default;
};

// What one statx of an entry tells.
struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0; // st_mode: type and permission bits
    std::uint64_t size = 0;
    FileTime modified;
    std::optional<FileTime> born; // absent where the file system keeps no birth time
    bool immutable = false;
    bool appendOnly = false;

    [[nodiscard]] bool isRegularFile() const;
    // The birth time, else the modification time.
    [[nodiscard]] FileTime bornOrModified() const { return born.value_or(modified); }
};

class FileOperations {
public:
    virtual ~FileOperations() = default;

    // statx without following links: 0 or the errno.
    [[nodiscard]] virtual int status(const std::filesystem::path& path, FileStatus& out) const;
    // renameat2 with RENAME_NOREPLACE: 0 or the errno (EEXIST when the target exists).
    [[nodiscard]] virtual int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) const;
    // linkat without following links: 0 or the errno.
    [[nodiscard]] virtual int link(const std::filesystem::path& from, const std::filesystem::path& to) const;
    // 0 or the errno.
    [[nodiscard]] virtual int unlink(const std::filesystem::path& path) const;
    // lgetxattr: the value's size (with no buffer) or the bytes read; a negative errno on failure.
    [[nodiscard]] virtual long getAttribute(const std::filesystem::path& path, const char* name, void* buffer,
        std::size_t size) const;
    // lsetxattr, creating or replacing: 0 or the errno.
    [[nodiscard]] virtual int setAttribute(const std::filesystem::path& path, const char* name, const void* value,
        std::size_t size) const;
    // Sets an attribute on the entry at path only while it is the file with this device and
    // inode: the entry is opened once without following links, its identity read from that
    // descriptor and the value written through it, so a file that took the name in between
    // is never touched. 0, the errno, or ESTALE when another file (or none) stands there.
    [[nodiscard]] virtual int setAttributeOnFile(const std::filesystem::path& path, std::uint64_t device,
        std::uint64_t inode, const char* name, const void* value, std::size_t size) const;

    // The names of a folder's direct entries in byte order; nothing when it cannot be read.
    [[nodiscard]] virtual std::optional<std::vector<std::string>> list(const std::filesystem::path& folder) const;

    // The real calls.
    [[nodiscard]] static const FileOperations& system();
};

// Gives a file a new name in the same file system without ever replacing an existing entry:
// renameat2 with RENAME_NOREPLACE, or, where the file system refuses the flag (EINVAL, as NFS
// does), a hard link to the new name and the removal of the old one. EEXIST means the target
// is taken. When the old name cannot be removed the new link is removed again, so the file
// never keeps two names. Returns 0 or the errno.
[[nodiscard]] int renameExclusively(const FileOperations& files, const std::filesystem::path& from,
    const std::filesystem::path& to);

} // namespace lumaro

#include "platform/FileOperations.h"

#include "platform/DirectoryListing.h"
#include "platform/OwnedDescriptor.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace lumaro {

bool FileStatus::isRegularFile() const
{
    return (mode & S_IFMT) == S_IFREG;
}

int FileOperations::status(const std::filesystem::path& path, FileStatus& out) const
{
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
            STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME, &sx) != 0)
        return errno;
    out = FileStatus {};
    out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.inode = sx.stx_ino;
    out.mode = sx.stx_mode;
    out.size = sx.stx_size;
    out.modified = FileTime { sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec };
    if (sx.stx_mask & STATX_BTIME)
        out.born = FileTime { sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec };
    out.immutable = (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (sx.stx_attributes & STATX_ATTR_IMMUTABLE);
    out.appendOnly = (sx.stx_attributes_mask & STATX_ATTR_APPEND) && (sx.stx_attributes & STATX_ATTR_APPEND);
    return 0;
}

int FileOperations::renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) const
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int FileOperations::link(const std::filesystem::path& from, const std::filesystem::path& to) const
{
    return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0 ? 0 : errno;
}

int FileOperations::unlink(const std::filesystem::path& path) const
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

long FileOperations::getAttribute(const std::filesystem::path& path, const char* name, void* buffer,
    std::size_t size) const
{
    const ssize_t result = ::lgetxattr(path.c_str(), name, buffer, size);
    return result < 0 ? -errno : static_cast<long>(result);
}

int FileOperations::setAttribute(const std::filesystem::path& path, const char* name, const void* value,
    std::size_t size) const
{
    return ::lsetxattr(path.c_str(), name, value, size, 0) == 0 ? 0 : errno;
}

int FileOperations::setAttributeOnFile(const std::filesystem::path& path, std::uint64_t device,
    std::uint64_t inode, const char* name, const void* value, std::size_t size) const
{
    // O_PATH opens without reading (no permission needed, no side effect on a device or a
    // pipe); the kernel writes attributes of such a descriptor through its /proc link.
    const OwnedDescriptor fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT ? ESTALE : errno;
    // Read the way status() reads, so the numbers compare with a FileIdentity taken there.
    struct statx sx {};
    int error = 0;
    if (::statx(fd.get(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &sx) != 0)
        error = errno;
    else if (makedev(sx.stx_dev_major, sx.stx_dev_minor) != device || sx.stx_ino != inode)
        error = ESTALE;
    else if (S_ISLNK(sx.stx_mode))
        error = EPERM; // Linux keeps no user attributes on a link itself
    else if (::setxattr(("/proc/self/fd/" + std::to_string(fd.get())).c_str(), name, value, size, 0) != 0)
        error = errno;
    return error;
}

std::optional<std::vector<std::string>> FileOperations::list(const std::filesystem::path& folder) const
{
    return listDirectory(folder);
}

const FileOperations& FileOperations::system()
{
    static const FileOperations operations;
    return operations;
}

int renameExclusively(const FileOperations& files, const std::filesystem::path& from, const std::filesystem::path& to)
{
    const int error = files.renameNoReplace(from, to);
    if (error != EINVAL)
        return error;
    // No exclusive rename on this file system: link() fails with EEXIST on a taken name,
    // which is the exclusivity we need; a plain rename would replace it.
    if (const int linkError = files.link(from, to); linkError != 0)
        return linkError;
    if (const int unlinkError = files.unlink(from); unlinkError != 0) {
        (void)files.unlink(to);
        return unlinkError;
    }
    return 0;
}

} // namespace lumaro

/*
 * Opens a path once, checks what was opened and then serves reads at given offsets. The descriptor
 * sits in a shared holder, so copies of a ReadOnlyFile use the same one. read sizes a string and
 * lets readInto fill it; pread does not move the file position, so reads do not disturb each
 * other.
 */
#include "platform/ReadOnlyFile.h"

#include "platform/OwnedDescriptor.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro {

struct ReadOnlyFile::Descriptor {
    OwnedDescriptor fd;
};

std::optional<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer.
    OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    auto descriptor = std::make_shared<const Descriptor>(Descriptor { std::move(fd) });
    struct stat info {};
    // Asks the descriptor, not the path, so type and size belong to the file actually opened.
    if (::fstat(descriptor->fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return std::nullopt;
    return ReadOnlyFile(std::move(descriptor), static_cast<std::int64_t>(info.st_size));
}

std::optional<std::size_t> ReadOnlyFile::readInto(std::int64_t offset, char* buffer, std::size_t count) const
{
    if (offset < 0)
        return std::nullopt;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(descriptor_->fd.get(), buffer + done, count - done,
            static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // End of file: 100 bytes asked at offset 950 of 1000 return 50.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

int ReadOnlyFile::descriptor() const
{
    return descriptor_->fd.get();
}

std::optional<std::string> ReadOnlyFile::read(std::int64_t offset, std::size_t count) const
{
    std::string bytes(count, '\0');
    const auto n = readInto(offset, bytes.data(), count);
    if (!n)
        return std::nullopt;
    bytes.resize(*n);
    return bytes;
}

} // namespace lumaro

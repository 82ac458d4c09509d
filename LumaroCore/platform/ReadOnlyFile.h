// A regular file opened once for bounded reading of untrusted content. Opening refuses
// symbolic links, devices, pipes and folders; every read names its offset and byte count,
// so a file that shrinks while it is read gives short reads, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace lumaro {

class ReadOnlyFile {
public:
    // Nothing when the file cannot be opened or is not a regular file.
    [[nodiscard]] static std::optional<ReadOnlyFile> open(const std::filesystem::path& path);

    // The size when the file was opened.
    [[nodiscard]] std::int64_t size() const { return size_; }
    // Up to count bytes from offset; fewer at the end of the file, nothing on a read error.
    [[nodiscard]] std::optional<std::string> read(std::int64_t offset, std::size_t count) const;
    // Fills buffer from offset; the number of bytes read, or nothing on a read error.
    [[nodiscard]] std::optional<std::size_t> readInto(std::int64_t offset, char* buffer, std::size_t count) const;
    // The open descriptor, for libraries and programs that read it themselves (as
    // /proc/self/fd/N, or handed on to a child). Owned here: never closed by the borrower.
    [[nodiscard]] int descriptor() const;

private:
    struct Descriptor;
    ReadOnlyFile(std::shared_ptr<const Descriptor> descriptor, std::int64_t size)
        : descriptor_(std::move(descriptor)), size_(size) { }
    std::shared_ptr<const Descriptor> descriptor_;
    std::int64_t size_ = 0;
};

} // namespace lumaro

// Reads single entries of a ZIP archive (the container of office, OpenDocument, iWork and
// EPUB files) by name. Stored and DEFLATE entries of single-volume archives only; ZIP64,
// encryption flags and CRCs are not read. Every problem gives nothing, never an exception.
//
// The archive is untrusted: it is read with bounded positioned reads (never mapped, so a
// file truncated meanwhile gives short reads, not a crash), one entry gives at most 16 MiB,
// and one reader hands out at most 64 MiB in all, so an archive whose entries all point at
// the same compressed stream cannot make a caller decode gigabytes.
#pragma once

#include "platform/ReadOnlyFile.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace lumaro {

class ZipReader {
public:
    struct Entry {
        std::uint16_t method = 0;
        std::int64_t compressedSize = 0;
        std::int64_t size = 0;
        std::int64_t offset = 0; // of the local header
    };

    static constexpr std::int64_t maxEntryBytes = 16 * 1024 * 1024;
    static constexpr std::int64_t maxTotalBytes = 64 * 1024 * 1024;

    // Nothing when the file cannot be read as an archive or is larger than maxBytes.
    [[nodiscard]] static std::optional<ZipReader> open(const std::filesystem::path& path, std::int64_t maxBytes);
    // The same over a file the caller opened; the reader shares its descriptor.
    [[nodiscard]] static std::optional<ZipReader> open(ReadOnlyFile file, std::int64_t maxBytes);

    // One entry per distinct name; a later record of the same name replaces an earlier one.
    [[nodiscard]] const std::map<std::string, Entry>& entries() const { return *entries_; }
    // The uncompressed bytes of the entry of exactly that name, or nothing.
    [[nodiscard]] std::optional<std::string> data(const std::string& name) const;

private:
    ZipReader(ReadOnlyFile file, std::map<std::string, Entry> entries);

    ReadOnlyFile file_;
    std::shared_ptr<const std::map<std::string, Entry>> entries_;
    // Bytes handed out so far; shared by copies of the reader.
    std::shared_ptr<std::atomic<std::int64_t>> handedOut_;
};

} // namespace lumaro

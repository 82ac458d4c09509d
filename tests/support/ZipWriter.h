// Builds ZIP archives for tests, with the knobs that malformed archives need: sizes that
// lie, entries sharing one stream, odd methods, comments, stubs before the archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::testing {

// Raw DEFLATE (no zlib wrapper) of the bytes.
[[nodiscard]] std::string deflateRaw(const std::string& bytes);

struct ZipWriter {
    struct Entry {
        std::string name;
        std::string data;
        std::uint16_t method = 8; // 8 compresses the data; any other method stores it as given
        bool writtenAsGiven = false; // the data is written uncompressed whatever the method
        std::optional<std::uint32_t> centralCompressedSize;
        std::optional<std::uint32_t> centralSize;
        std::string localExtra;
        std::string centralExtra;
        // Points the central record at an earlier entry's local header instead of its own.
        std::optional<std::size_t> sharesLocalHeaderOf;
    };

    std::vector<Entry> entries;
    std::string comment;
    std::string stub;                        // bytes before the first local header
    std::optional<std::uint16_t> recordCount; // overrides the end record's count
    std::optional<std::uint32_t> directoryOffset;

    ZipWriter& add(std::string name, std::string data, std::uint16_t method = 8)
    {
        Entry entry;
        entry.name = std::move(name);
        entry.data = std::move(data);
        entry.method = method;
        entries.push_back(std::move(entry));
        return *this;
    }

    [[nodiscard]] std::string build() const;
    void write(const std::filesystem::path& path) const;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace lumaro::testing

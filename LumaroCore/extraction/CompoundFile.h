// Streams of an OLE compound file (the container of legacy Word documents), read through
// bounded positioned reads. Sector chains are checked against the file and against loops;
// any inconsistency gives nothing, never an exception.
#pragma once

#include "platform/ReadOnlyFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class CompoundFile {
public:
    [[nodiscard]] static std::optional<CompoundFile> open(ReadOnlyFile file);

    // The whole stream of a top-level entry with that name, when it holds at most maxBytes.
    [[nodiscard]] std::optional<std::string> stream(const std::u16string& name, std::int64_t maxBytes) const;

private:
    struct Entry {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t start = 0;
        std::int64_t size = 0;
    };

    CompoundFile(ReadOnlyFile file) : file_(std::move(file)) { }
    [[nodiscard]] std::optional<std::vector<std::uint32_t>> chain(const std::vector<std::uint32_t>& table,
        std::uint32_t start) const;
    [[nodiscard]] std::optional<std::string> readChain(const std::vector<std::uint32_t>& sectors, std::int64_t size) const;
    // One regular sector, whole; nothing outside the file.
    [[nodiscard]] std::optional<std::string> sector(std::uint32_t index) const;
    // Every sector of a FAT chain, within the bound on tables.
    [[nodiscard]] std::optional<std::string> wholeChain(std::uint32_t start) const;

    // The steps of open(), in order; false on any inconsistency.
    [[nodiscard]] bool readFat(std::string_view header);
    [[nodiscard]] bool readDirectory(std::uint32_t start);
    [[nodiscard]] bool readMiniStream(std::uint32_t miniFatStart);

    ReadOnlyFile file_;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t miniSectorSize_ = 64;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
    std::string miniStream_;
};

} // namespace lumaro

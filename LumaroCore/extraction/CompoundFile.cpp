/*
 * Opens an OLE compound file and gives back its streams by name. open checks the header, then
 * loads the sector table (FAT), the directory and the mini stream into memory, each step relying
 * on the one before. stream later finds the entry and follows its chain, in the file for large
 * streams and in the loaded mini stream for small ones. A chain is resolved to a full list of
 * sector numbers before its data is read, so broken links are found first.
 */
#include "extraction/CompoundFile.h"

#include "extraction/LittleEndian.h"

#include <string_view>

namespace lumaro {

namespace {

using LittleEndian::u16;
using LittleEndian::u32;

constexpr std::string_view signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t maxRegularSector = 0xFFFFFFFA;
// Legacy documents are far below this; it bounds the tables read into memory.
constexpr std::int64_t maxTableBytes = 16 * 1024 * 1024;

// An entry's place in the table is the number of the sector it describes, so sectors must be
// appended in their listed order. A 512-byte sector adds 128 entries.
void appendEntries(std::vector<std::uint32_t>& table, std::string_view sector)
{
    for (std::size_t at = 0; at + 4 <= sector.size(); at += 4)
        table.push_back(u32(sector, at));
}

} // namespace

// Each table entry holds the number of the next sector. With the table {2, endOfChain, 1}, a start
// of 0 gives 0, 2, 1. A start equal to endOfChain gives an empty chain, which is a success.
std::optional<std::vector<std::uint32_t>> CompoundFile::chain(const std::vector<std::uint32_t>& table,
    std::uint32_t start) const
{
    std::vector<std::uint32_t> sectors;
    for (std::uint32_t s = start; s != endOfChain;) {
        // A chain without repeats has at most as many sectors as the table has entries, so needing
        // one more proves a loop.
        if (s > maxRegularSector || s >= table.size() || sectors.size() >= table.size())
            return std::nullopt; // outside the table, or a loop
        sectors.push_back(s);
        s = table[s];
    }
    return sectors;
}

std::optional<std::string> CompoundFile::readChain(const std::vector<std::uint32_t>& sectors, std::int64_t size) const
{
    // The declared size comes from the file; it is held to what the chain can carry before memory
    // is reserved for it.
    if (size < 0 || size > static_cast<std::int64_t>(sectors.size()) * sectorSize_)
        return std::nullopt;
    std::string out;
    out.reserve(static_cast<std::size_t>(size));
    for (const std::uint32_t s : sectors) {
        if (static_cast<std::int64_t>(out.size()) >= size)
            break;
        // The header takes the room of one sector, so sector 0 starts after it: with 512-byte
        // sectors, sector 3 lies at byte 2048.
        const std::int64_t offset = (static_cast<std::int64_t>(s) + 1) * sectorSize_;
        // The last sector may be read in part: 1300 bytes are read as 512, 512 and 276.
        const auto wanted = std::min<std::int64_t>(sectorSize_, size - static_cast<std::int64_t>(out.size()));
        const auto bytes = file_.read(offset, static_cast<std::size_t>(wanted));
        if (!bytes || static_cast<std::int64_t>(bytes->size()) != wanted)
            return std::nullopt;
        out += *bytes;
    }
    return out;
}

std::optional<std::string> CompoundFile::sector(std::uint32_t index) const
{
    if (index > maxRegularSector)
        return std::nullopt;
    auto bytes = file_.read((static_cast<std::int64_t>(index) + 1) * sectorSize_, sectorSize_);
    if (!bytes || bytes->size() != sectorSize_)
        return std::nullopt;
    return bytes;
}

std::optional<std::string> CompoundFile::wholeChain(std::uint32_t start) const
{
    const auto sectors = chain(fat_, start);
    if (!sectors || static_cast<std::int64_t>(sectors->size()) * sectorSize_ > maxTableBytes)
        return std::nullopt;
    return readChain(*sectors, static_cast<std::int64_t>(sectors->size()) * sectorSize_);
}

bool CompoundFile::readFat(std::string_view header)
{
    const std::uint32_t fatSectors = u32(header, 0x2C);
    std::uint32_t difatSector = u32(header, 0x44);
    const std::uint32_t difatSectors = u32(header, 0x48);
    if (static_cast<std::int64_t>(fatSectors) * sectorSize_ > maxTableBytes)
        return false;

    // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
    std::vector<std::uint32_t> fatLocations;
    for (std::size_t i = 0; i < 109 && fatLocations.size() < fatSectors; ++i)
        fatLocations.push_back(u32(header, 0x4C + 4 * i));
    for (std::uint32_t d = 0; d < difatSectors && fatLocations.size() < fatSectors; ++d) {
        const auto difat = sector(difatSector);
        if (!difat)
            return false;
        // The last four bytes of a DIFAT sector link to the next one, hence the strict comparison:
        // a 512-byte sector gives up to 127 locations and then the link.
        for (std::size_t at = 0; at + 4 < difat->size() && fatLocations.size() < fatSectors; at += 4)
            fatLocations.push_back(u32(*difat, at));
        difatSector = u32(*difat, difat->size() - 4);
    }
    if (fatLocations.size() != fatSectors)
        return false;
    for (const std::uint32_t s : fatLocations) {
        const auto fat = sector(s);
        if (!fat)
            return false;
        appendEntries(fat_, *fat);
    }
    return true;
}

bool CompoundFile::readDirectory(std::uint32_t start)
{
    const auto directory = wholeChain(start);
    if (!directory)
        return false;
    for (std::size_t at = 0; at + 128 <= directory->size(); at += 128) {
        Entry entry;
        // The stored length is in bytes and is held to the 64-byte name field, so a name has at
        // most 32 UTF-16 units. The loop also stops at a zero unit, which keeps the terminator out
        // of the name.
        const std::uint16_t nameBytes = std::min<std::uint16_t>(u16(*directory, at + 0x40), 64);
        for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
            const char16_t unit = u16(*directory, at + i);
            if (unit == 0)
                break;
            entry.name.push_back(unit);
        }
        entry.type = static_cast<std::uint8_t>((*directory)[at + 0x42]);
        entry.start = u32(*directory, at + 0x74);
        entry.size = u32(*directory, at + 0x78); // the high half is zero in files of our size
        entries_.push_back(std::move(entry));
    }
    // The first entry must be the root, type 5, because readMiniStream takes entries_.front() for
    // it without checking again.
    return !entries_.empty() && entries_.front().type == 5;
}

bool CompoundFile::readMiniStream(std::uint32_t miniFatStart)
{
    if (miniFatStart == endOfChain)
        return true; // no small streams
    const auto table = wholeChain(miniFatStart);
    if (!table)
        return false;
    appendEntries(miniFat_, *table);
    // The mini stream lives in the root entry's chain.
    const Entry& root = entries_.front();
    // The mini stream is itself stored in regular sectors, so its own chain goes through fat_;
    // miniFat_ links the small sectors inside it.
    const auto rootSectors = chain(fat_, root.start);
    if (!rootSectors || root.size > maxTableBytes)
        return false;
    auto mini = readChain(*rootSectors, root.size);
    if (!mini)
        return false;
    miniStream_ = std::move(*mini);
    return true;
}

std::optional<CompoundFile> CompoundFile::open(ReadOnlyFile file)
{
    const auto header = file.read(0, 512);
    if (!header || header->size() != 512 || std::string_view(*header).substr(0, 8) != signature)
        return std::nullopt;
    CompoundFile cf(std::move(file));
    const std::uint16_t sectorShift = u16(*header, 0x1E);
    const std::uint16_t miniShift = u16(*header, 0x20);
    // The sizes are stored as powers of two: 9 gives 512 bytes, 12 gives 4096, and 6 gives mini
    // sectors of 64.
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6)
        return std::nullopt;
    cf.sectorSize_ = 1u << sectorShift;
    cf.miniSectorSize_ = 1u << miniShift;
    cf.miniCutoff_ = u32(*header, 0x38);
    // The order matters: the directory is reached through fat_, and the mini stream needs fat_ and
    // the root entry.
    if (!cf.readFat(*header) || !cf.readDirectory(u32(*header, 0x30)) || !cf.readMiniStream(u32(*header, 0x3C)))
        return std::nullopt;
    return cf;
}

std::optional<std::string> CompoundFile::stream(const std::u16string& name, std::int64_t maxBytes) const
{
    for (const Entry& entry : entries_) {
        // Type 2 marks a stream. Names are compared exactly, and the first match decides, even
        // when it then fails to read.
        if (entry.type != 2 || entry.name != name)
            continue;
        if (entry.size > maxBytes)
            return std::nullopt;
        // The cutoff decides which table entry.start belongs to; the same number in the other
        // table would lead to unrelated data.
        if (entry.size >= miniCutoff_) {
            const auto sectors = chain(fat_, entry.start);
            return sectors ? readChain(*sectors, entry.size) : std::nullopt;
        }
        const auto sectors = chain(miniFat_, entry.start);
        if (!sectors)
            return std::nullopt;
        std::string out;
        for (const std::uint32_t s : *sectors) {
            const std::size_t offset = static_cast<std::size_t>(s) * miniSectorSize_;
            if (offset >= miniStream_.size())
                return std::nullopt;
            out += miniStream_.substr(offset, miniSectorSize_);
        }
        // The last piece can come out short where the mini stream ends, so the total is checked
        // before the padding is cut. A stream of 3000 bytes takes 47 mini sectors, 3008 bytes, and
        // loses the last 8.
        if (static_cast<std::int64_t>(out.size()) < entry.size)
            return std::nullopt;
        out.resize(static_cast<std::size_t>(entry.size));
        return out;
    }
    return std::nullopt;
}

} // namespace lumaro

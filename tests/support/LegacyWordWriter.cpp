/*
 * Assembles an old binary Word file in memory, in two layers. The Word layer writes the text
 * pieces into one stream and a table saying where each piece lies into another. The container
 * layer then packs both streams into 512-byte sectors, with the allocation tables and directory
 * that let a reader find them. Offsets are computed while the bytes are laid down, so the order of
 * the steps is part of the format.
 */
#include "support/LegacyWordWriter.h"

#include <stdexcept>

namespace lumaro::testing {

namespace {

constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t freeSector = 0xFFFFFFFF;
constexpr std::uint32_t fatSector = 0xFFFFFFFD;

// Overwrites bytes in place and does not grow the string, so the buffer must already reach past at
// + 1.
void put16(std::string& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<char>(v & 0xff);
    out[at + 1] = static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& out, std::size_t at, std::uint32_t v)
{
    put16(out, at, v & 0xffff);
    put16(out, at + 2, v >> 16);
}

// Rounds up to a whole number of units: 65 bytes in units of 64 become 128, and an empty string
// stays empty.
std::string padded(std::string bytes, std::size_t unit)
{
    bytes.resize((bytes.size() + unit - 1) / unit * unit, '\0');
    return bytes;
}

} // namespace

std::string compoundFile(const std::vector<std::pair<std::u16string, std::string>>& streams)
{
    // Sectors: 0 FAT, 1 directory, 2 mini FAT, then the mini stream, then large streams.
    std::string mini;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::uint32_t> starts;
    std::vector<std::string> large;
    std::uint32_t nextSector = 3;
    std::vector<std::uint32_t> fat { fatSector, endOfChain, endOfChain };
    for (const auto& [name, data] : streams) {
        // The same 4096 is written into the header below as the cutoff; a reader uses it to decide
        // which allocation table a stream is in, so the two must agree.
        if (data.size() < 4096) {
            starts.push_back(static_cast<std::uint32_t>(mini.size() / 64));
            const std::size_t sectors = std::max<std::size_t>(1, (data.size() + 63) / 64);
            // Each slot names the next sector of its stream and the last one ends the chain: 130
            // bytes at the start of the mini stream give 1, 2, end.
            for (std::size_t i = 0; i < sectors; ++i)
                miniFat.push_back(i + 1 == sectors ? endOfChain : static_cast<std::uint32_t>(mini.size() / 64 + i + 1));
            mini += padded(data, 64);
        } else {
            starts.push_back(0); // set below
        }
    }
    const std::string miniPadded = padded(mini, 512);
    // Read before the loop below moves nextSector past the mini stream.
    const std::uint32_t miniStart = miniPadded.empty() ? endOfChain : nextSector;
    for (std::size_t i = 0; i < miniPadded.size() / 512; ++i, ++nextSector)
        fat.push_back(i + 1 == miniPadded.size() / 512 ? endOfChain : nextSector + 1);
    std::string body = miniPadded;
    // Large streams need a second pass, since their first sector is known once the mini stream has
    // its final length.
    for (std::size_t s = 0; s < streams.size(); ++s) {
        const auto& data = streams[s].second;
        if (data.size() < 4096)
            continue;
        starts[s] = nextSector;
        const std::string bytes = padded(data, 512);
        for (std::size_t i = 0; i < bytes.size() / 512; ++i, ++nextSector)
            fat.push_back(i + 1 == bytes.size() / 512 ? endOfChain : nextSector + 1);
        body += bytes;
    }
    // One sector holds 128 table slots of 4 bytes, or 4 directory entries of 128 bytes: the root
    // and three streams. More would need further sectors, which this layout has no place for.
    if (fat.size() > 128 || streams.size() > 3 || miniFat.size() > 128)
        throw std::runtime_error("test compound file too large");
    fat.resize(128, freeSector);
    miniFat.resize(128, freeSector);

    std::string header(512, '\0');
    header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    // One FAT sector, the directory at sector 1 and the mini FAT at sector 2: these must match the
    // order in which the parts are joined at the end.
    put32(header, 0x2C, 1);
    put32(header, 0x30, 1);
    put32(header, 0x38, 4096);
    put32(header, 0x3C, 2);
    put32(header, 0x40, 1);
    put32(header, 0x44, endOfChain);
    // The list of FAT sectors: the first slot names sector 0 and the others are unused.
    for (std::size_t i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i == 0 ? 0 : freeSector);

    std::string fatBytes(512, '\0');
    for (std::size_t i = 0; i < 128; ++i)
        put32(fatBytes, 4 * i, fat[i]);
    std::string miniFatBytes(512, '\0');
    for (std::size_t i = 0; i < 128; ++i)
        put32(miniFatBytes, 4 * i, miniFat[i]);

    std::string directory(512, '\0');
    const auto entry = [&](std::size_t index, const std::u16string& name, std::uint8_t type, std::uint32_t start,
                           std::uint32_t size, std::uint32_t sibling, std::uint32_t child) {
        const std::size_t at = index * 128;
        for (std::size_t i = 0; i < name.size(); ++i)
            put16(directory, at + 2 * i, name[i]);
        // The name length is in bytes and includes a closing zero character, so "1Table" gives 14.
        put16(directory, at + 0x40, static_cast<std::uint32_t>((name.size() + 1) * 2));
        directory[at + 0x42] = static_cast<char>(type);
        directory[at + 0x43] = 1;
        put32(directory, at + 0x44, freeSector);
        put32(directory, at + 0x48, sibling);
        put32(directory, at + 0x4C, child);
        put32(directory, at + 0x74, start);
        put32(directory, at + 0x78, size);
    };
    // The root entry carries the mini stream itself, with its length before padding to 512.
    entry(0, u"Root Entry", 5, miniStart, static_cast<std::uint32_t>(mini.size()), freeSector, 1);
    // Each stream names the next as its sibling, so a reader starting from the root's child, entry
    // 1, reaches them all.
    for (std::size_t s = 0; s < streams.size(); ++s)
        entry(s + 1, streams[s].first, 2, starts[s], static_cast<std::uint32_t>(streams[s].second.size()),
            s + 1 < streams.size() ? static_cast<std::uint32_t>(s + 2) : freeSector, freeSector);
    // The header is not numbered, so the FAT right behind it is sector 0 and body starts at sector
    // 3.
    return header + fatBytes + directory + miniFatBytes + body;
}

std::string legacyWordDocument(const std::vector<LegacyWordPiece>& pieces, bool encrypted)
{
    std::string word(1024, '\0');
    put16(word, 0, 0xA5EC);
    put16(word, 2, 0xC1);
    // The 0x0200 bit selects the stream named 1Table. Setting encrypted changes just a flag; the
    // text is written the same way.
    put16(word, 0x0A, 0x0200 | (encrypted ? 0x0100 : 0));
    put16(word, 32, 14);
    put16(word, 62, 22);
    put16(word, 152, 0x5D);

    // Character positions have one more value than there are pieces: pieces of 5 and 3 characters
    // give 0, 5, 8.
    std::vector<std::uint32_t> cps { 0 };
    std::vector<std::uint32_t> fcs;
    for (const auto& piece : pieces) {
        const auto offset = static_cast<std::uint32_t>(word.size());
        if (piece.compressed) {
            // Marks one byte per character: the offset is doubled and bit 30 set, so text at 1024
            // is stored as 0x40000800.
            fcs.push_back(offset * 2 | 0x40000000);
            for (const char16_t c : piece.text)
                word.push_back(static_cast<char>(c)); // Latin-1 range only in tests
        } else {
            fcs.push_back(offset);
            for (const char16_t c : piece.text) {
                word.push_back(static_cast<char>(c & 0xff));
                word.push_back(static_cast<char>(c >> 8));
            }
        }
        cps.push_back(cps.back() + static_cast<std::uint32_t>(piece.text.size()));
    }
    put32(word, 76, cps.back()); // ccpText
    word = padded(word, 512);
    // At 4096 bytes the stream is large enough to be stored in ordinary sectors instead of the
    // mini stream.
    if (word.size() < 4096)
        word.resize(4096, '\0');

    std::string plc((cps.size()) * 4 + fcs.size() * 8, '\0');
    for (std::size_t i = 0; i < cps.size(); ++i)
        put32(plc, 4 * i, cps[i]);
    // The offset sits 2 bytes into each 8-byte piece descriptor, and the descriptors follow all
    // the positions.
    for (std::size_t i = 0; i < fcs.size(); ++i)
        put32(plc, 4 * cps.size() + 8 * i + 2, fcs[i]);
    // A small block of another kind comes first, which a reader must step over to reach the piece
    // table. Its size is given as 5 because the literal contains a zero byte.
    std::string clx = std::string("\x01\x02\x00\xAA\xBB", 5) + '\x02' + std::string(4, '\0') + plc;
    // Fills in the four zero bytes after the second marker, at 5 + 1 = 6.
    put32(clx, 6, static_cast<std::uint32_t>(plc.size()));
    // Leading filler, so the piece table starts at 16 and a reader that ignores the stored offset
    // fails.
    std::string table(16, '\0');
    const auto fcClx = static_cast<std::uint32_t>(table.size());
    table += clx;
    put32(word, 154 + 33 * 8, fcClx);
    put32(word, 154 + 33 * 8 + 4, static_cast<std::uint32_t>(clx.size()));
    return compoundFile({ { u"WordDocument", word }, { u"1Table", table } });
}

} // namespace lumaro::testing

/*
 * Builds image metadata byte by byte in memory and splices it into existing pictures, or has
 * ImageMagick draw a new one. For a JPEG, the fields that are set become tagged entries in two
 * linked tables, wrapped in one segment. For a PNG, the text is framed as a chunk with its length
 * and checksum. The EXIF numbers go out little-endian and the PNG numbers big-endian, so the two
 * kinds of writer must not be mixed. Both editors load the whole file, change the copy and write
 * it back.
 */
#include "support/ImageFixtures.h"

#include "support/ExternalTool.h"

#include <array>
#include <fstream>
#include <iterator>

namespace lumaro::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::optional<Bytes> load(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool save(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void put16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

void putBig32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

struct Entry {
    std::uint16_t tag;
    std::uint16_t type; // 2 ASCII, 3 SHORT, 4 LONG, 7 UNDEFINED
    std::uint32_t count;
    Bytes value;
};

// The closing zero byte is part of the value and of its count, so "abc" has a count of 4.
Entry ascii(std::uint16_t tag, const std::string& text)
{
    Bytes value(text.begin(), text.end());
    value.push_back(0);
    return { tag, 2, static_cast<std::uint32_t>(value.size()), value };
}

// One little-endian IFD at `offset`, its long values right after it.
Bytes ifd(std::vector<Entry> entries, std::uint32_t offset)
{
    Bytes table;
    Bytes data;
    // Long values start after the 2-byte entry count, 12 bytes per entry and the 4-byte link to a
    // next table. With offset 8 and two entries that is 8 + 2 + 24 + 4 = 38.
    const std::uint32_t dataStart = offset + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    put16(table, static_cast<std::uint32_t>(entries.size()));
    for (auto& entry : entries) {
        put16(table, entry.tag);
        put16(table, entry.type);
        put32(table, entry.count);
        // A value of up to four bytes sits in the entry itself, padded with zeros; a longer one is
        // replaced there by its offset.
        if (entry.value.size() <= 4) {
            entry.value.resize(4, 0);
            table.insert(table.end(), entry.value.begin(), entry.value.end());
        } else {
            put32(table, dataStart + static_cast<std::uint32_t>(data.size()));
            data.insert(data.end(), entry.value.begin(), entry.value.end());
            // Keeps the next value at an even offset: a 7-byte value takes 8 bytes, while its
            // count stays 7.
            if (data.size() % 2 != 0) {
                data.push_back(0);
            }
        }
    }
    // A zero link says that no further table follows.
    put32(table, 0);
    table.insert(table.end(), data.begin(), data.end());
    return table;
}

// TIFF wants the tags of a table in ascending order, so a new field must be pushed at its sorted
// place.
Bytes tiff(const ExifFields& fields)
{
    std::vector<Entry> exif;
    if (fields.dateTimeOriginal) {
        exif.push_back(ascii(0x9003, *fields.dateTimeOriginal));
    }
    if (fields.offsetTimeOriginal) {
        exif.push_back(ascii(0x9011, *fields.offsetTimeOriginal));
    }
    if (fields.userComment) {
        Bytes value { 'A', 'S', 'C', 'I', 'I', 0, 0, 0 };
        value.insert(value.end(), fields.userComment->begin(), fields.userComment->end());
        exif.push_back({ 0x9286, 7, static_cast<std::uint32_t>(value.size()), value });
    }
    if (fields.lensModel) {
        exif.push_back(ascii(0xa434, *fields.lensModel));
    }

    std::vector<Entry> primary;
    if (fields.model) {
        primary.push_back(ascii(0x0110, *fields.model));
    }
    if (fields.orientation) {
        Bytes value;
        put16(value, static_cast<std::uint32_t>(*fields.orientation));
        primary.push_back({ 0x0112, 3, 1, value });
    }
    // A placeholder for the offset of the second table, which depends on the size of this one. It
    // must stay last, because back() is patched below.
    primary.push_back({ 0x8769, 4, 1, Bytes(4, 0) });
    const Bytes first = ifd(primary, 8);
    // With orientation as the only primary field, the first table takes 2 + 24 + 4 = 30 bytes and
    // the second starts at 38.
    const auto exifOffset = static_cast<std::uint32_t>(8 + first.size());
    Bytes pointer;
    put32(pointer, exifOffset);
    primary.back().value = pointer;

    Bytes out { 'I', 'I', 42, 0 };
    put32(out, 8);
    // Built again with the real offset. The placeholder had the same four bytes, so the size, and
    // with it exifOffset, still holds.
    const Bytes firstFinal = ifd(primary, 8);
    out.insert(out.end(), firstFinal.begin(), firstFinal.end());
    const Bytes second = ifd(exif, exifOffset);
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

// The CRC-32 that PNG uses, taken from a given index to the end of the buffer, so a chunk can be
// checked in place behind earlier ones.
std::uint32_t crc32(const Bytes& bytes, std::size_t from)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    }
    return crc ^ 0xffffffffu;
}

void appendChunk(Bytes& out, const std::string& type, const Bytes& data)
{
    putBig32(out, static_cast<std::uint32_t>(data.size()));
    // Marked after the length field, because the checksum covers the type and the data but not the
    // length.
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc32(out, start));
}

} // namespace

bool addExif(const std::filesystem::path& jpeg, const ExifFields& fields)
{
    auto bytes = load(jpeg);
    if (!bytes || bytes->size() < 2 || (*bytes)[0] != 0xff || (*bytes)[1] != 0xd8) {
        return false;
    }
    const Bytes body = tiff(fields);
    Bytes segment { 0xff, 0xe1 };
    // The length counts its own two bytes and the six of the identifier, but not the marker: a
    // 44-byte body gives 52.
    const auto length = static_cast<std::uint32_t>(2 + 6 + body.size());
    segment.push_back(static_cast<std::uint8_t>(length >> 8));
    segment.push_back(static_cast<std::uint8_t>(length));
    // The explicit size keeps both zero bytes; without it the string would end after "Exif".
    for (const char c : std::string("Exif\0\0", 6)) {
        segment.push_back(static_cast<std::uint8_t>(c));
    }
    segment.insert(segment.end(), body.begin(), body.end());
    bytes->insert(bytes->begin() + 2, segment.begin(), segment.end());
    return save(jpeg, *bytes);
}

bool addPngText(const std::filesystem::path& png, const std::string& keyword, const std::string& text)
{
    auto bytes = load(png);
    // Signature 8, then the header chunk's length 4, type 4, data 13 and checksum 4: the new chunk
    // goes in at byte 33.
    constexpr std::size_t afterHeader = 8 + 4 + 4 + 13 + 4;
    if (!bytes || bytes->size() < afterHeader) {
        return false;
    }
    Bytes data(keyword.begin(), keyword.end());
    // A zero byte separates the keyword from the text.
    data.push_back(0);
    data.insert(data.end(), text.begin(), text.end());
    Bytes chunk;
    appendChunk(chunk, "tEXt", data);
    bytes->insert(bytes->begin() + afterHeader, chunk.begin(), chunk.end());
    return save(png, *bytes);
}

std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    Bytes out { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    Bytes header;
    putBig32(header, width);
    putBig32(header, height);
    // Eight bits per channel, RGB colour, then the compression, filter and interlace methods. With
    // the two sizes this makes the 13 bytes a PNG header needs.
    header.insert(header.end(), { 8, 2, 0, 0, 0 });
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IEND", {});
    return out;
}

bool writeTextPicture(const std::filesystem::path& file, const std::vector<std::string>& lines, int width)
{
    // Each line gets 120 pixels of height plus 80 in all, so two lines make a picture 320 high,
    // with text placed at 100 and 220.
    std::vector<std::string> command { imageMagick(), "-size",
        std::to_string(width) + "x" + std::to_string(120 * lines.size() + 80), "xc:white", "-font", "DejaVu-Sans",
        "-pointsize", "44", "-fill", "black" };
    for (std::size_t index = 0; index < lines.size(); ++index)
        command.insert(command.end(), { "-annotate", "+40+" + std::to_string(100 + 120 * index), lines[index] });
    command.push_back(file.string());
    return runTool(command);
}

} // namespace lumaro::testing

/*
 * Holds two independent writers, one for bitmaps built in memory and one for PNG files streamed to
 * disk. The bitmap side lays out headers and masks, then sends each pixel through putPixel, which
 * packs the channels with underMask. The PNG side sends everything after the signature through
 * writeChunk, and one deflate stream runs across all rows and passes. Bitmap fields are
 * little-endian and PNG fields big-endian, so the two sets of put helpers cannot be swapped.
 */
#include "support/PictureFiles.h"

#include <bit>
#include <fstream>
#include <string>

#include <zlib.h>

namespace lumaro::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Emits the lowest byte first: 40 in four bytes is 28 00 00 00 in hex. Upper bytes beyond the
// requested count are dropped.
void putLittle(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putBig32(Bytes& out, std::uint32_t value)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An 8-bit channel value placed under its mask.
std::uint32_t underMask(std::uint8_t value, std::uint32_t mask)
{
    // A zero mask means the channel is absent. Without this return the shift below would be by 32
    // bits, which is undefined.
    if (mask == 0)
        return 0;
    const int bits = std::popcount(mask);
    // Narrow fields keep the value's high bits and wide ones shift it up. Under 0x7c00, five bits
    // wide, 255 becomes 31 and then moves up ten places to 0x7c00.
    const std::uint32_t scaled = bits >= 8 ? static_cast<std::uint32_t>(value) << (bits - 8) : value >> (8 - bits);
    return (scaled << std::countr_zero(mask)) & mask;
}

void putPixel(Bytes& out, const BmpPicture& picture, const Rgba& rgba)
{
    if (picture.bitsPerPixel == 24) {
        // Pixels of 24 bits have a fixed order of blue, green, red; alpha and the masks play no
        // part.
        out.insert(out.end(), { rgba[2], rgba[1], rgba[0] });
        return;
    }
    // Without bit fields the layout is implied by the depth: five bits per colour for 16, eight
    // for 32. The alpha mask is then zero, so those bits stay clear.
    const auto& masks = picture.bitFields ? picture.masks
        : picture.bitsPerPixel == 16 ? std::array<std::uint32_t, 4> { 0x7c00, 0x03e0, 0x001f, 0 }
                                     : std::array<std::uint32_t, 4> { 0xff0000, 0xff00, 0xff, 0 };
    std::uint32_t value = 0;
    for (int c = 0; c < 4; ++c)
        value |= underMask(rgba[static_cast<std::size_t>(c)], masks[static_cast<std::size_t>(c)]);
    putLittle(out, value, picture.bitsPerPixel / 8);
}

void writeChunk(std::ofstream& out, const char* type, const Bytes& data)
{
    Bytes chunk;
    putBig32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, so it skips the first four
    // bytes.
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    putBig32(chunk, static_cast<std::uint32_t>(crc));
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
}

} // namespace

std::vector<std::uint8_t> bmpBytes(const BmpPicture& picture)
{
    // A 40-byte header has no room for masks, so they follow it as 16 extra bytes; the longer
    // headers contain them.
    const bool maskAfterHeader = picture.bitFields && picture.headerSize == 40;
    const std::uint32_t masksBytes = maskAfterHeader ? 16 : 0;
    // Rows are padded to a multiple of four bytes: three pixels of 24 bits take 9 bytes and a
    // stride of 12.
    const std::uint32_t stride = static_cast<std::uint32_t>((picture.width * picture.bitsPerPixel + 31) / 32 * 4);
    // The file header is 14 bytes, so pixels start at 138 with a 124-byte header and at 70 with a
    // 40-byte one plus masks.
    const std::uint32_t pixelsAt = 14 + picture.headerSize + masksBytes;
    Bytes out { 'B', 'M' };
    putLittle(out, pixelsAt + stride * static_cast<std::uint32_t>(picture.height), 4);
    putLittle(out, 0, 4);
    putLittle(out, pixelsAt, 4);
    putLittle(out, picture.headerSize, 4);
    putLittle(out, static_cast<std::uint32_t>(picture.width), 4);
    // A negative height is how a bitmap says that its first stored row is the top one.
    putLittle(out, static_cast<std::uint32_t>(picture.topDown ? -picture.height : picture.height), 4);
    putLittle(out, 1, 2);
    putLittle(out, static_cast<std::uint32_t>(picture.bitsPerPixel), 2);
    // Four masks after a plain header are BI_ALPHABITFIELDS.
    putLittle(out, picture.bitFields ? (maskAfterHeader ? 6 : 3) : 0, 4);
    putLittle(out, stride * static_cast<std::uint32_t>(picture.height), 4);
    putLittle(out, 2835, 4);
    putLittle(out, 2835, 4);
    putLittle(out, 0, 4);
    putLittle(out, 0, 4);
    if (picture.headerSize > 40 || maskAfterHeader)
        for (const std::uint32_t mask : picture.masks)
            putLittle(out, mask, 4);
    out.resize(pixelsAt, 0); // the rest of a V4 or V5 header: colour space, all zero
    for (int row = 0; row < picture.height; ++row) {
        // Stored bottom-up, the first row written is the picture's last: with height 16, row 0
        // reads y 15.
        const int y = picture.topDown ? row : picture.height - 1 - row;
        const std::size_t start = out.size();
        for (int x = 0; x < picture.width; ++x)
            putPixel(out, picture, picture.pixel(x, y));
        out.resize(start + stride, 0);
    }
    return out;
}

bool writeGreyPng(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height,
    const std::function<void(std::uint32_t y, std::uint8_t* row)>& row, bool interlaced)
{
    std::ofstream out(file, std::ios::binary);
    const std::uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write(reinterpret_cast<const char*>(signature), sizeof signature);
    Bytes header;
    putBig32(header, width);
    putBig32(header, height);
    // 8-bit grey, deflate, no filter, interlaced or not.
    header.insert(header.end(), { 8, 0, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0) });
    writeChunk(out, "IHDR", header);

    z_stream stream {};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        return false;
    Bytes compressed(1 << 20);
    // Feeds data to the shared stream and writes whatever comes out as IDAT chunks. It repeats
    // while the buffer was filled completely, as more output may be waiting, and on the last call
    // until the stream has ended. A call may produce nothing, in which case no chunk is written.
    const auto compress = [&](const Bytes& data, bool last) {
        stream.next_in = const_cast<Bytes::value_type*>(data.data());
        stream.avail_in = static_cast<uInt>(data.size());
        int status = Z_OK;
        do {
            stream.next_out = compressed.data();
            stream.avail_out = static_cast<uInt>(compressed.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            const std::size_t produced = compressed.size() - stream.avail_out;
            if (produced > 0)
                writeChunk(out, "IDAT", Bytes(compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(produced)));
        } while (status != Z_STREAM_ERROR && (stream.avail_out == 0 || (last && status != Z_STREAM_END)));
    };
    // Adam7's passes: first row and column, and their steps; one pass of every pixel otherwise.
    struct Pass {
        std::uint32_t row, rowStep, column, columnStep;
    };
    const std::vector<Pass> passes = interlaced
        ? std::vector<Pass> { { 0, 8, 0, 8 }, { 0, 8, 4, 8 }, { 4, 8, 0, 4 }, { 0, 4, 2, 4 }, { 2, 4, 0, 2 }, { 0, 2, 1, 2 },
              { 1, 2, 0, 1 } }
        : std::vector<Pass> { { 0, 1, 0, 1 } };
    Bytes full(width);
    for (const Pass& pass : passes) {
        // A pass without columns must add no filter bytes either: a picture 4 wide has nothing in
        // the pass that starts at column 4.
        if (pass.column >= width)
            continue;
        for (std::uint32_t y = pass.row; y < height; y += pass.rowStep) {
            // When interlaced, the same y is asked for in several passes and not in rising order,
            // so the callback must give the same pixels each time.
            row(y, full.data());
            Bytes line { 0 }; // filter byte 0, then the pass's pixels of the row
            for (std::uint32_t x = pass.column; x < width; x += pass.columnStep)
                line.push_back(full[x]);
            compress(line, false);
        }
    }
    // Empty input with the finish flag drains what deflate still holds; this has to come before
    // IEND.
    compress({}, true);
    deflateEnd(&stream);
    writeChunk(out, "IEND", {});
    return static_cast<bool>(out);
}

} // namespace lumaro::testing

#include "platform/PngDecoder.h"

#include "platform/RowScaler.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace lumaro::PngDecoder {

namespace {

constexpr std::uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
// Ancillary chunks (text, profiles) larger than this are refused.
constexpr png_alloc_size_t maxChunkBytes = 8 * 1024 * 1024;

// Everything the decoding keeps lives here, outside the frames that libpng may jump out of.
struct Decoding {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    std::uint64_t maxDeclaredPixels = 0;
    std::uint64_t maxDecodedPixels = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    // An interlaced picture small enough is read whole; a larger one from its last pass.
    bool whole = false;
    std::optional<RowScaler> scaler;
    std::vector<std::uint8_t> rgba; // one row, or the whole picture when read whole
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> rgb;

    // One row of RGBA pixels, put on white and handed to the scaler `times` times.
    void feed(const std::uint8_t* in, int times)
    {
        std::uint8_t* out = rgb.data();
        for (png_uint_32 x = 0; x < width; ++x, in += 4, out += Bitmap::channels) {
            const unsigned alpha = in[3];
            for (int c = 0; c < Bitmap::channels; ++c)
                out[c] = static_cast<std::uint8_t>((in[c] * alpha + 255 * (255 - alpha) + 127) / 255);
        }
        for (int i = 0; i < times; ++i)
            scaler->addRow(rgb.data());
    }
};

void readBytes(png_structp png, png_bytep out, size_t count)
{
    auto* decoding = static_cast<Decoding*>(png_get_io_ptr(png));
    if (count > decoding->bytes.size() - decoding->at)
        png_error(png, "cut short");
    std::memcpy(out, decoding->bytes.data() + decoding->at, count);
    decoding->at += count;
}

// Readers log nothing: a damaged file is an absence, not a complaint on stderr.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) { }

// These two functions hold no C++ object of their own, so libpng's longjmp out of a
// failing call skips no destructor.
bool readHeader(png_structp png, png_infop info, Decoding& decoding)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &decoding, &readBytes);
    png_set_chunk_malloc_max(png, maxChunkBytes);
    png_read_info(png, info);
    decoding.width = png_get_image_width(png, info);
    decoding.height = png_get_image_height(png, info);
    const std::uint64_t pixels = static_cast<std::uint64_t>(decoding.width) * decoding.height;
    if (decoding.width == 0 || decoding.height == 0 || pixels > decoding.maxDeclaredPixels)
        return false;
    decoding.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    decoding.whole = decoding.interlaced && pixels <= decoding.maxDecodedPixels;
    if (decoding.whole)
        (void)png_set_interlace_handling(png);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<size_t>(decoding.width) * 4;
}

bool readRows(png_structp png, Decoding& decoding)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (png_uint_32 y = 0; y < decoding.height; ++y) {
        png_read_row(png, decoding.rgba.data(), nullptr);
        decoding.feed(decoding.rgba.data(), 1);
    }
    return true;
}

bool readWhole(png_structp png, Decoding& decoding)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, decoding.rows.data());
    for (png_uint_32 y = 0; y < decoding.height; ++y)
        decoding.feed(decoding.rows[y], 1);
    return true;
}

// Adam7's last pass holds every odd row at full width: each stands for itself and the even
// row above it, so a picture too large to hold whole never needs more than one row.
bool readLastPass(png_structp png, Decoding& decoding)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    constexpr int lastPass = 6;
    for (int pass = 0; pass <= lastPass; ++pass) {
        const png_uint_32 rows = PNG_PASS_ROWS(decoding.height, pass);
        if (PNG_PASS_COLS(decoding.width, pass) == 0)
            continue;
        for (png_uint_32 row = 0; row < rows; ++row) {
            png_read_row(png, decoding.rgba.data(), nullptr);
            if (pass == lastPass)
                decoding.feed(decoding.rgba.data(), row + 1 == rows && decoding.height % 2 == 1 ? 3 : 2);
        }
    }
    return true;
}

// Whether every chunk up to the end chunk lies inside the bytes. libpng allocates a chunk's
// declared length before reading it, so a few bytes declaring a gigabyte of text would take
// a gigabyte; nothing in a file can be longer than the file.
bool chunksFit(std::span<const std::uint8_t> bytes)
{
    std::size_t at = sizeof signature;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = static_cast<std::uint32_t>(bytes[at]) << 24
            | static_cast<std::uint32_t>(bytes[at + 1]) << 16 | static_cast<std::uint32_t>(bytes[at + 2]) << 8
            | bytes[at + 3];
        if (length > bytes.size() - at - 12)
            return false;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + static_cast<std::size_t>(length);
    }
    // Cut short: libpng reads what is there and fails where it ends.
    return true;
}

} // namespace

bool reads(std::span<const std::uint8_t> bytes)
{
    // The signature, then the header chunk's length and type.
    return bytes.size() > 16 && std::memcmp(bytes.data(), signature, sizeof signature) == 0
        && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0;
}

std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxDeclaredPixels,
    std::uint64_t maxDecodedPixels)
{
    if (!chunksFit(bytes))
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &fail, &ignore);
    if (png == nullptr)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    struct Release {
        png_structp* png;
        png_infop* info;
        ~Release() { png_destroy_read_struct(png, info, nullptr); }
    } release { &png, &info };
    if (info == nullptr)
        return std::nullopt;

    Decoding decoding;
    decoding.bytes = bytes;
    decoding.maxDeclaredPixels = maxDeclaredPixels;
    decoding.maxDecodedPixels = maxDecodedPixels;
    if (!readHeader(png, info, decoding))
        return std::nullopt;
    // The last pass is empty in a picture of one row.
    if (decoding.interlaced && !decoding.whole && decoding.height < 2)
        return std::nullopt;
    decoding.scaler.emplace(static_cast<int>(decoding.width), static_cast<int>(decoding.height), maxDecodedPixels);
    const std::size_t rowBytes = static_cast<std::size_t>(decoding.width) * 4;
    decoding.rgba.resize(decoding.whole ? rowBytes * decoding.height : rowBytes);
    decoding.rgb.resize(static_cast<std::size_t>(decoding.width) * Bitmap::channels);
    if (decoding.whole) {
        decoding.rows.resize(decoding.height);
        for (png_uint_32 y = 0; y < decoding.height; ++y)
            decoding.rows[y] = decoding.rgba.data() + rowBytes * y;
    }
    const bool read = decoding.whole ? readWhole(png, decoding)
        : decoding.interlaced         ? readLastPass(png, decoding)
                                      : readRows(png, decoding);
    if (!read)
        return std::nullopt;
    return decoding.scaler->finish();
}

} // namespace lumaro::PngDecoder

/*
 * Feeds libtiff from bytes in memory, converts each row to RGB on white and hands it to a
 * RowScaler, which builds the result. openMemory installs the callbacks and the allocation limit,
 * and layoutOf judges from the tags whether the picture is of a supported kind; reads and decode
 * both go through these two, so they agree on the layouts they accept. libtiff keeps a pointer to
 * the Memory object, which must therefore be declared before the TIFF handle and destroyed after
 * it.
 */
#include "platform/TiffDecoder.h"

#include "platform/RowScaler.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

namespace lumaro::TiffDecoder {

namespace {

// No single allocation of libtiff's may pass this, whatever the header declares.
constexpr tmsize_t maxAllocationBytes = 64 * 1024 * 1024;

// The position may lie beyond the end after a seek; readMemory then delivers nothing.
struct Memory {
    std::span<const std::uint8_t> bytes;
    toff_t at = 0;
};

tsize_t readMemory(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto* memory = static_cast<Memory*>(handle);
    // Both tests come before unsigned arithmetic: a negative size would turn into a huge count,
    // and a position past the end would make the subtraction below wrap.
    if (size < 0 || memory->at > memory->bytes.size())
        return 0;
    // A read is cut to what is left: with 100 bytes and the position at 90, a request for 20
    // delivers 10.
    const auto count = std::min<toff_t>(static_cast<toff_t>(size), memory->bytes.size() - memory->at);
    std::memcpy(buffer, memory->bytes.data() + memory->at, count);
    memory->at += count;
    return static_cast<tsize_t>(count);
}

tsize_t refuseWrite(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* memory = static_cast<Memory*>(handle);
    // Offsets are unsigned, so a backward seek arrives as a wrapped number and the addition wraps
    // it back: from 100, an offset of -8 ends at 92.
    const toff_t base = whence == SEEK_CUR ? memory->at : whence == SEEK_END ? memory->bytes.size() : 0;
    memory->at = base + offset;
    return memory->at;
}

// The bytes belong to the caller, so neither closing nor unmapping has anything to release.
int closeMemory(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t handle) { return static_cast<Memory*>(handle)->bytes.size(); }

// The bytes serve as libtiff's mapped file, so strips are read where they are, not copied.
int mapMemory(thandle_t handle, tdata_t* base, toff_t* size)
{
    auto* memory = static_cast<Memory*>(handle);
    *base = const_cast<std::uint8_t*>(memory->bytes.data());
    *size = memory->bytes.size();
    // Reports that the mapping succeeded; on 0 libtiff would go through readMemory instead.
    return 1;
}

void unmapMemory(thandle_t, tdata_t, toff_t) { }

// Readers log nothing: a damaged file is an absence, not a complaint on stderr.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPointer = std::unique_ptr<TIFF, TiffCloser>;

TiffPointer openMemory(Memory& memory)
{
    // Even the shortest TIFF header takes 8 bytes.
    if (memory.bytes.size() < 8)
        return nullptr;
    // Needed only while opening: libtiff takes over the settings, so the options may be freed on
    // return.
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(), &TIFFOpenOptionsFree);
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxAllocationBytes);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &quiet, nullptr);
    return TiffPointer(TIFFClientOpenExt("memory", "r", &memory, &readMemory, &refuseWrite, &seekMemory, &closeMemory,
        &sizeOfMemory, &mapMemory, &unmapMemory, options.get()));
}

// What a row holds: its size, samples per pixel, and how grey, colour and alpha sit in it.
struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 8;     // 8 or 16 a sample
    bool colour = false;
    bool inverted = false;      // min-is-white grey
    bool alpha = false;         // the sample after the colour ones
    bool premultiplied = false; // associated alpha
};

std::optional<Layout> layoutOf(TIFF* tiff)
{
    Layout layout;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = 0;
    // These three tags have no default to fall back on, so their absence refuses the picture.
    if (TIFFIsTiled(tiff) || !TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width)
        || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height) || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return std::nullopt;
    // Without a bits tag libtiff's default is 1, which the check below refuses.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    layout.colour = photometric == PHOTOMETRIC_RGB;
    layout.inverted = photometric == PHOTOMETRIC_MINISWHITE;
    const std::uint16_t colourSamples = layout.colour ? 3 : 1;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    // One sample beyond the colour ones is accepted: 1 or 2 for grey, 3 or 4 for RGB.
    if ((layout.bits != 8 && layout.bits != 16) || planar != PLANARCONFIG_CONTIG || (!grey && !layout.colour) || layout.width == 0 || layout.height == 0
        || layout.samples < colourSamples || layout.samples > colourSamples + 1)
        return std::nullopt;
    // An extra sample of unspecified meaning is not treated as alpha. It stays counted in samples,
    // so toRgb steps over it.
    layout.alpha = layout.samples == colourSamples + 1 && extraCount == 1 && extraKinds != nullptr
        && extraKinds[0] != EXTRASAMPLE_UNSPECIFIED;
    layout.premultiplied = layout.alpha && extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
    return layout;
}

// Sample i of a row, in 8 bits; libtiff gives 16-bit samples in the machine's byte order.
unsigned sampleAt(const Layout& layout, const std::uint8_t* row, std::size_t i)
{
    if (layout.bits == 8)
        return row[i];
    std::uint16_t wide = 0;
    std::memcpy(&wide, row + 2 * i, sizeof wide);
    // Keeps the high byte: 0xABCD becomes 0xAB.
    return wide >> 8;
}

// One row of samples as RGB on white.
void toRgb(const Layout& layout, const std::uint8_t* row, std::uint8_t* out)
{
    for (std::uint32_t x = 0; x < layout.width; ++x, out += Bitmap::channels) {
        const std::size_t first = static_cast<std::size_t>(x) * layout.samples;
        for (int c = 0; c < Bitmap::channels; ++c) {
            // Grey has a single sample, which is repeated for all three channels.
            unsigned value = sampleAt(layout, row, first + (layout.colour ? static_cast<std::size_t>(c) : 0));
            if (layout.inverted)
                value = 255 - value;
            if (layout.alpha) {
                const unsigned a = sampleAt(layout, row, first + (layout.colour ? 3 : 1));
                // A premultiplied sample already carries its share of alpha, so only white's share
                // is added, capped in case the sample exceeds its alpha: 50 with alpha 128 gives
                // 50 + 127 = 177. Otherwise the two are weighted, with 127 added for rounding: 100
                // with alpha 128 gives (12800 + 32385 + 127) / 255 = 177.
                value = layout.premultiplied ? std::min(255u, value + 255 - a) : (value * a + 255 * (255 - a) + 127) / 255;
            }
            out[c] = static_cast<std::uint8_t>(value);
        }
    }
}

} // namespace

bool reads(std::span<const std::uint8_t> bytes)
{
    Memory memory { bytes };
    const TiffPointer tiff = openMemory(memory);
    return tiff && layoutOf(tiff.get()).has_value();
}

std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxDeclaredPixels,
    std::uint64_t maxDecodedPixels)
{
    Memory memory { bytes };
    const TiffPointer tiff = openMemory(memory);
    const auto layout = tiff ? layoutOf(tiff.get()) : std::nullopt;
    // Widened before multiplying, since 100000 x 100000 would wrap in 32 bits and slip under the
    // limit.
    if (!layout || static_cast<std::uint64_t>(layout->width) * layout->height > maxDeclaredPixels)
        return std::nullopt;
    const tmsize_t lineBytes = TIFFScanlineSize(tiff.get());
    // toRgb reads this many bytes from the line buffer, so a shorter scanline would be overrun. A
    // 16-bit RGB row of 100 pixels needs 600.
    if (lineBytes < static_cast<tmsize_t>(layout->width) * layout->samples * (layout->bits / 8))
        return std::nullopt;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(layout->width) * Bitmap::channels);
    RowScaler scaler(static_cast<int>(layout->width), static_cast<int>(layout->height), maxDecodedPixels);
    for (std::uint32_t y = 0; y < layout->height; ++y) {
        // Rows are read from the top down, in the order the scaler receives them. One unreadable
        // row gives up the whole picture, not just the rest of it.
        if (TIFFReadScanline(tiff.get(), line.data(), y, 0) < 0)
            return std::nullopt;
        toRgb(*layout, line.data(), rgb.data());
        scaler.addRow(rgb.data());
    }
    return scaler.finish();
}

} // namespace lumaro::TiffDecoder

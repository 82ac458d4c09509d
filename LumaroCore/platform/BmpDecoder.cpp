/*
 * Decodes a bitmap in two stages: the header is checked and reduced to a Layout, then rows are
 * read through it, blended onto white and fed to a RowScaler one at a time. layoutOf looks only at
 * headers and masks, so decode checks that the pixel data fits in the bytes before usesAlpha or
 * the row loop touches it. pixelAt and Channel do no bounds checks of their own and depend on that
 * order.
 */
#include "platform/BmpDecoder.h"

#include "platform/RowScaler.h"

#include <array>
#include <bit>
#include <vector>

namespace lumaro::BmpDecoder {

namespace {

constexpr std::size_t fileHeaderBytes = 14;
constexpr std::uint32_t uncompressed = 0; // BI_RGB
constexpr std::uint32_t bitFields = 3;    // BI_BITFIELDS
constexpr std::uint32_t alphaBitFields = 6;

std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8
        | static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// One channel's mask: where it sits and how wide it is.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // countr_zero of 0 is 32, which is no valid shift for a 32-bit value, so an empty mask gets
    // shift 0.
    explicit Channel(std::uint32_t m = 0) : mask(m), shift(m == 0 ? 0 : std::countr_zero(m)), bits(std::popcount(m)) { }
    [[nodiscard]] std::uint8_t of(std::uint32_t pixel) const
    {
        // An absent channel reads as full, which makes a missing alpha opaque.
        if (bits == 0)
            return 0xff;
        const std::uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8)
            return static_cast<std::uint8_t>(value >> (bits - 8));
        // Scales the full range to 0..255: with 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 =
        // 131. Channels of 8 bits or more keep their top 8 bits above.
        return static_cast<std::uint8_t>(value * 255 / ((1u << bits) - 1));
    }
};

struct Layout {
    std::int64_t width = 0;
    std::int64_t height = 0; // rows, always positive
    bool bottomUp = true;
    int bitsPerPixel = 0;
    std::size_t pixelsAt = 0;
    std::size_t stride = 0;
    std::array<Channel, 4> channels; // red, green, blue, alpha
};

// The masks of a header: inside a V2 or later header, after a plain one, or the defaults.
std::optional<std::array<Channel, 4>> masksOf(std::span<const std::uint8_t> bytes, std::uint32_t headerSize,
    std::uint32_t compression, int bitsPerPixel)
{
    // Masks inside a larger header are ignored here, and with no alpha mask 32-bit pixels count as
    // opaque.
    if (compression == uncompressed) {
        if (bitsPerPixel == 16)
            return std::array { Channel(0x7c00), Channel(0x03e0), Channel(0x001f), Channel() };
        return std::array { Channel(0xff0000), Channel(0xff00), Channel(0xff), Channel() };
    }
    // Offset 54 serves both cases: the masks inside a 52-byte or larger header start where those
    // after a 40-byte one do.
    const std::size_t at = fileHeaderBytes + 40;
    const bool alphaMask = headerSize >= 56 || compression == alphaBitFields;
    // layoutOf has checked for just 54 bytes; three masks need 66 and four need 70.
    if (bytes.size() < at + (alphaMask ? 16 : 12))
        return std::nullopt;
    return std::array { Channel(u32(bytes, at)), Channel(u32(bytes, at + 4)), Channel(u32(bytes, at + 8)),
        Channel(alphaMask ? u32(bytes, at + 12) : 0) };
}

std::optional<Layout> layoutOf(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < fileHeaderBytes + 40 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const std::uint32_t headerSize = u32(bytes, fileHeaderBytes);
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return std::nullopt;
    Layout layout;
    layout.bitsPerPixel = u16(bytes, fileHeaderBytes + 14);
    const std::uint32_t compression = u32(bytes, fileHeaderBytes + 16);
    const bool masked = compression == bitFields || compression == alphaBitFields;
    if (u16(bytes, fileHeaderBytes + 12) != 1 || (compression != uncompressed && !masked)
        || (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 24 && layout.bitsPerPixel != 32)
        || (masked && layout.bitsPerPixel == 24))
        return std::nullopt;
    const auto width = static_cast<std::int32_t>(u32(bytes, fileHeaderBytes + 4));
    const auto height = static_cast<std::int32_t>(u32(bytes, fileHeaderBytes + 8));
    // The magnitude of INT32_MIN, 2147483648, would not fit the int that decode passes to
    // RowScaler.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return std::nullopt;
    layout.width = width;
    layout.height = height < 0 ? -static_cast<std::int64_t>(height) : height;
    layout.bottomUp = height > 0;
    layout.pixelsAt = u32(bytes, 10);
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
    // bytes for 9 bytes of pixels.
    layout.stride = static_cast<std::size_t>((layout.width * layout.bitsPerPixel + 31) / 32 * 4);
    const auto masks = masksOf(bytes, headerSize, compression, layout.bitsPerPixel);
    // A zero colour mask would read as a constant 255, so such a file is refused; a zero alpha
    // mask is allowed.
    if (!masks || (*masks)[0].mask == 0 || (*masks)[1].mask == 0 || (*masks)[2].mask == 0)
        return std::nullopt;
    layout.channels = *masks;
    return layout;
}

std::uint32_t pixelAt(const std::uint8_t* row, std::int64_t x, int bitsPerPixel)
{
    const std::uint8_t* p = row + x * (bitsPerPixel / 8);
    switch (bitsPerPixel) {
    case 16: return static_cast<std::uint32_t>(p[0] | p[1] << 8);
    case 24: return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    default: return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
            | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
}

// Many writers leave the alpha bytes zero and mean an opaque picture: alpha counts only
// when some pixel has any.
bool usesAlpha(std::span<const std::uint8_t> bytes, const Layout& layout)
{
    const Channel& alpha = layout.channels[3];
    if (alpha.bits == 0)
        return false;
    for (std::int64_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* row = bytes.data() + layout.pixelsAt + static_cast<std::size_t>(y) * layout.stride;
        for (std::int64_t x = 0; x < layout.width; ++x)
            if ((pixelAt(row, x, layout.bitsPerPixel) & alpha.mask) != 0)
                return true;
    }
    return false;
}

} // namespace

// Also true for a file whose pixel data is cut short, which decode still refuses.
bool reads(std::span<const std::uint8_t> bytes) { return layoutOf(bytes).has_value(); }

std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxDeclaredPixels,
    std::uint64_t maxDecodedPixels)
{
    const auto layout = layoutOf(bytes);
    if (!layout || static_cast<std::uint64_t>(layout->width) * static_cast<std::uint64_t>(layout->height) > maxDeclaredPixels)
        return std::nullopt;
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(layout->stride) * static_cast<std::uint64_t>(layout->height);
    // The first test keeps the subtraction from wrapping below zero. Past this check each stored
    // row lies within bytes.
    if (layout->pixelsAt > bytes.size() || pixelBytes > bytes.size() - layout->pixelsAt)
        return std::nullopt;
    const bool alpha = usesAlpha(bytes, *layout);
    const auto& [red, green, blue, opacity] = layout->channels;
    RowScaler scaler(static_cast<int>(layout->width), static_cast<int>(layout->height), maxDecodedPixels);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(layout->width) * Bitmap::channels);
    for (std::int64_t y = 0; y < layout->height; ++y) {
        // Output runs top to bottom: in a bottom-up file of 4 rows, y = 0 reads stored row 3.
        const std::int64_t stored = layout->bottomUp ? layout->height - 1 - y : y;
        const std::uint8_t* row = bytes.data() + layout->pixelsAt + static_cast<std::size_t>(stored) * layout->stride;
        for (std::int64_t x = 0; x < layout->width; ++x) {
            const std::uint32_t pixel = pixelAt(row, x, layout->bitsPerPixel);
            // With a = 255 the blend below returns the colour itself, and with a = 0 it gives 255.
            // The 127 rounds to nearest: red 100 at a = 128 is (45185 + 127) / 255 = 177.
            const unsigned a = alpha ? opacity.of(pixel) : 255u;
            std::uint8_t* out = rgb.data() + x * Bitmap::channels;
            // On white: c * a + 255 * (255 - a), over 255.
            out[0] = static_cast<std::uint8_t>((red.of(pixel) * a + 255 * (255 - a) + 127) / 255);
            out[1] = static_cast<std::uint8_t>((green.of(pixel) * a + 255 * (255 - a) + 127) / 255);
            out[2] = static_cast<std::uint8_t>((blue.of(pixel) * a + 255 * (255 - a) + 127) / 255);
        }
        scaler.addRow(rgb.data());
    }
    return scaler.finish();
}

} // namespace lumaro::BmpDecoder

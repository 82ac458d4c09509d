// TIFF pictures of 8- or 16-bit grey or RGB samples in strips (with or without alpha), read
// one row at a time through libtiff and scaled down as the rows come, so a picture of a
// hundred million pixels never sits in memory whole. Other kinds (tiles, palettes, one-bit
// scans, YCbCr, CMYK) are left to the general decoder.
#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>

namespace lumaro::TiffDecoder {

// Whether the bytes are a TIFF of a kind this decoder reads (only its header is read).
[[nodiscard]] bool reads(std::span<const std::uint8_t> bytes);
// Nothing when the picture is damaged or declares more than maxDeclaredPixels. Transparent
// pixels are put on white.
[[nodiscard]] std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxDeclaredPixels,
    std::uint64_t maxDecodedPixels);

} // namespace lumaro::TiffDecoder

// Windows bitmaps of 16, 24 or 32 bits per pixel, uncompressed or with colour masks
// (BI_BITFIELDS), under any of the info headers (BITMAPINFOHEADER to the V4 and V5 headers
// that Windows writes for 32-bit pictures). Leptonica reads the palette and RLE kinds but
// not these. Rows are decoded one at a time and scaled down as they come.
#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>

namespace lumaro::BmpDecoder {

// Whether the bytes are a bitmap of a kind this decoder reads (nothing is decoded).
[[nodiscard]] bool reads(std::span<const std::uint8_t> bytes);
// Nothing when the file is cut short, declares more than maxDeclaredPixels or is malformed.
// Transparent pixels are put on white.
[[nodiscard]] std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxDeclaredPixels,
    std::uint64_t maxDecodedPixels);

} // namespace lumaro::BmpDecoder

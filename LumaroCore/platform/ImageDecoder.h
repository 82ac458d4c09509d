// Decodes image files held in memory (PNG, 16/24/32-bit BMP and grey or RGB TIFF row
// by row through our own readers, WebP through libwebp, JPEG, GIF, other TIFF and palette
// BMP through leptonica, HEIC through libheif) into RGB pixels for recognition. Pictures
// whose header declares more than maxDeclaredPixels are refused before decoding; larger
// decoded pictures than maxDecodedPixels are scaled down (PNG, BMP and TIFF as their rows
// come, WebP and JPEG while decoding, palette pictures sampled before they widen), so a
// hostile file cannot exhaust memory, while a tall scrolling screenshot keeps its
// resolution. Transparent parts are put on white. Nothing here throws.
#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>

namespace lumaro::ImageDecoder {

inline constexpr std::uint64_t maxDeclaredPixels = 120'000'000;
inline constexpr std::uint64_t maxDecodedPixels = 40'000'000;

// `orientation` is the EXIF orientation (1 to 8) to apply; HEIC applies its own.
// Nothing when the bytes are not a picture these decoders read, or are too large.
[[nodiscard]] std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, int orientation = 1);

} // namespace lumaro::ImageDecoder

// PNG pictures read row by row through libpng and scaled down as the rows come, so a
// picture of a hundred million pixels never sits in memory whole. An interlaced picture
// needs all its rows at once: one within the decoded-pixel limit is read whole, a larger one
// from its last pass alone (every other row at full width).
#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>

namespace lumaro::PngDecoder {

// Whether the bytes start as a PNG (nothing is decoded).
[[nodiscard]] bool reads(std::span<const std::uint8_t> bytes);
// Nothing when the picture is damaged or declares more than maxDeclaredPixels. Transparent
// pixels are put on white.
[[nodiscard]] std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxDeclaredPixels,
    std::uint64_t maxDecodedPixels);

} // namespace lumaro::PngDecoder

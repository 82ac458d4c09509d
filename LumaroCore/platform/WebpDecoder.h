// WebP pictures decoded by libwebp at the size they are scaled to, with the decoder's own
// reduction, so a large picture is never held at full size. Animations are not read.
#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>

namespace lumaro::WebpDecoder {

// Whether the bytes start as a WebP file (nothing is decoded).
[[nodiscard]] bool reads(std::span<const std::uint8_t> bytes);
// Nothing when the picture is damaged, animated or declares more than maxDeclaredPixels.
// Transparent pixels are put on white.
[[nodiscard]] std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxDeclaredPixels,
    std::uint64_t maxDecodedPixels);

} // namespace lumaro::WebpDecoder

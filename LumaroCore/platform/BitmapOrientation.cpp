/*
 * Maps each output pixel back to the source pixel it shows, so every output pixel is written
 * exactly once, and gives quarter turns a number in the same orientation scheme.
 */
#include "platform/BitmapOrientation.h"

#include <cstring>

namespace lumaro {

int orientationOfQuarterTurns(int clockwiseTurns)
{
    static constexpr int orientations[] = { 1, 6, 3, 8 };
    // C++ keeps the sign of a remainder: -1 % 4 is -1, plus 4 gives 3, and so orientation 8.
    return orientations[((clockwiseTurns % 4) + 4) % 4];
}

Bitmap orientedBitmap(Bitmap bitmap, int orientation)
{
    if (orientation < 2 || orientation > 8 || !bitmap.isValid())
        return bitmap;
    const std::int64_t w = bitmap.width;
    const std::int64_t h = bitmap.height;
    const bool swapsSides = orientation >= 5;
    Bitmap out;
    out.width = static_cast<int>(swapsSides ? h : w);
    out.height = static_cast<int>(swapsSides ? w : h);
    out.pixels.resize(bitmap.pixels.size());
    for (std::int64_t y = 0; y < out.height; ++y) {
        for (std::int64_t x = 0; x < out.width; ++x) {
            // The source pixel of each output pixel.
            std::int64_t sx = x;
            std::int64_t sy = y;
            // With orientation 6 and a 3 by 2 source, output (0, 0) reads source (0, 1): the
            // bottom left corner moves to the top left.
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = h - 1 - x; break;
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;
            default: sx = w - 1 - y; sy = x; break;
            }
            std::memcpy(&out.pixels[static_cast<std::size_t>((y * out.width + x) * Bitmap::channels)],
                &bitmap.pixels[static_cast<std::size_t>((sy * w + sx) * Bitmap::channels)], Bitmap::channels);
        }
    }
    return out;
}

} // namespace lumaro

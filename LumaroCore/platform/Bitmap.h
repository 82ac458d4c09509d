// Decoded pixels in memory: 8-bit RGB, rows packed top to bottom. What the decoders, the
// page renderer and the frame grabber hand to text recognition.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumaro {

struct Bitmap {
    static constexpr int channels = 3;

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * channels bytes

    [[nodiscard]] bool isValid() const
    {
        return width > 0 && height > 0
            && pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels;
    }
    [[nodiscard]] std::size_t bytesPerLine() const { return static_cast<std::size_t>(width) * channels; }

    // The pixels of a library's image whose RGB rows start `stride` bytes apart (padded rows).
    // The caller has checked that stride is at least width * channels.
    [[nodiscard]] static Bitmap fromRows(int width, int height, const std::uint8_t* rows, std::size_t stride)
    {
        Bitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        bitmap.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
        for (int y = 0; y < height; ++y)
            std::copy_n(rows + static_cast<std::size_t>(y) * stride, bitmap.bytesPerLine(),
                bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.bytesPerLine());
        return bitmap;
    }
};

} // namespace lumaro

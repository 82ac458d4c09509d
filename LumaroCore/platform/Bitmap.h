// Decoded pixels in memory: 8-bit RGB, rows packed top to bottom. What the decoders, the
// page renderer and the frame grabber hand to text recognition.
#pragma once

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
};

} // namespace lumaro

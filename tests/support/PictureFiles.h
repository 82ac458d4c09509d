// Picture files written byte by byte, for the kinds that the Debian tools here do not write
// (32-bit bitmaps with colour masks under each info header) or cannot write without holding
// the whole picture in memory (a PNG of a hundred million pixels, streamed row by row).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace lumaro::testing {

using Rgba = std::array<std::uint8_t, 4>;

struct BmpPicture {
    int width = 16;
    int height = 16;
    std::uint32_t headerSize = 124; // 40 (BITMAPINFOHEADER), 108 (V4) or 124 (V5)
    int bitsPerPixel = 32;          // 16, 24 or 32
    bool bitFields = true;          // BI_BITFIELDS, else BI_RGB
    bool topDown = false;
    // Red, green, blue and alpha, as Windows writes 32-bit pictures.
    std::array<std::uint32_t, 4> masks { 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000 };
    std::function<Rgba(int x, int y)> pixel = [](int, int) { return Rgba { 255, 255, 255, 255 }; };
};

[[nodiscard]] std::vector<std::uint8_t> bmpBytes(const BmpPicture& picture);

// An 8-bit grey PNG whose rows come from row(y, out) (width bytes each), compressed as
// they are written; interlaced (Adam7) when asked.
[[nodiscard]] bool writeGreyPng(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height,
    const std::function<void(std::uint32_t y, std::uint8_t* row)>& row, bool interlaced = false);

} // namespace lumaro::testing

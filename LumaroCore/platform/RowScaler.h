// Builds a picture from its rows, top to bottom, scaled down on the way when it holds more
// than a given number of pixels (each output pixel the mean of the input pixels it covers).
// Only the output and one row of sums are held, so a decoder that hands over one row at a
// time never keeps the full-size picture in memory.
#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <vector>

namespace lumaro {

class RowScaler {
public:
    struct Size {
        int width = 0;
        int height = 0;
    };
    // The size a picture of width x height is scaled to: its own within maxPixels, else the
    // largest of its proportions within them.
    [[nodiscard]] static Size scaledSize(int width, int height, std::uint64_t maxPixels);

    // Width and height are positive; the output has scaledSize.
    RowScaler(int width, int height, std::uint64_t maxPixels);

    [[nodiscard]] int outputWidth() const { return out_.width; }
    [[nodiscard]] int outputHeight() const { return out_.height; }

    // One row of width RGB pixels; rows past the height are ignored.
    void addRow(const std::uint8_t* rgb);
    // The picture; rows never added stay white.
    [[nodiscard]] Bitmap finish();

private:
    void flush();

    int width_;
    int height_;
    int row_ = 0;
    int outputRow_ = 0;
    Bitmap out_;
    std::vector<int> columnOf_;          // the output column of each input column
    std::vector<std::uint32_t> sums_;    // of the output row being built, per channel
    std::vector<std::uint32_t> counts_;  // input pixels summed into each output pixel
};

} // namespace lumaro

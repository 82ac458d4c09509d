/*
 * Shrinks a picture by averaging blocks of input pixels while its rows stream in. The constructor
 * fixes the output size and the column map, addRow() adds each row to the sums of one output row,
 * and flush() turns those sums into pixels whenever the next output row begins. finish() writes
 * the last one and hands the picture over.
 */
#include "platform/RowScaler.h"

#include <algorithm>
#include <cmath>

namespace lumaro {

RowScaler::Size RowScaler::scaledSize(int width, int height, std::uint64_t maxPixels)
{
    // Multiplied as doubles, since the product of two ints can overflow.
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    if (pixels <= static_cast<double>(maxPixels))
        return { width, height };
    // The root shares the reduction between both sides: 4000 x 3000 with 3,000,000 allowed gives
    // 0.5, so 2000 x 1500.
    const double factor = std::sqrt(static_cast<double>(maxPixels) / pixels);
    return { std::max(1, static_cast<int>(width * factor)), std::max(1, static_cast<int>(height * factor)) };
}

RowScaler::RowScaler(int width, int height, std::uint64_t maxPixels) : width_(width), height_(height)
{
    const Size size = scaledSize(width, height, maxPixels);
    out_.width = size.width;
    out_.height = size.height;
    out_.pixels.assign(static_cast<std::size_t>(out_.width) * static_cast<std::size_t>(out_.height) * Bitmap::channels, 0xff);
    columnOf_.resize(static_cast<std::size_t>(width));
    // For width 5 and output width 2 the map is 0, 0, 0, 1, 1. The output is never wider than the
    // input, so no column is left empty.
    for (int x = 0; x < width; ++x)
        columnOf_[static_cast<std::size_t>(x)]
            = static_cast<int>(static_cast<std::int64_t>(x) * out_.width / width);
    sums_.assign(static_cast<std::size_t>(out_.width) * Bitmap::channels, 0);
    counts_.assign(static_cast<std::size_t>(out_.width), 0);
}

void RowScaler::addRow(const std::uint8_t* rgb)
{
    if (row_ >= height_)
        return;
    // Never falls as rows arrive, so a finished output row is not returned to.
    const int target = static_cast<int>(static_cast<std::int64_t>(row_) * out_.height / height_);
    if (target != outputRow_) {
        flush();
        outputRow_ = target;
    }
    for (int x = 0; x < width_; ++x) {
        const auto column = static_cast<std::size_t>(columnOf_[static_cast<std::size_t>(x)]);
        for (int c = 0; c < Bitmap::channels; ++c)
            sums_[column * Bitmap::channels + static_cast<std::size_t>(c)] += rgb[x * Bitmap::channels + c];
        ++counts_[column];
    }
    ++row_;
}

void RowScaler::flush()
{
    std::uint8_t* line = out_.pixels.data() + static_cast<std::size_t>(outputRow_) * out_.bytesPerLine();
    for (std::size_t column = 0; column < counts_.size(); ++column) {
        const std::uint32_t count = counts_[column];
        if (count == 0)
            continue;
        for (std::size_t c = 0; c < Bitmap::channels; ++c) {
            const std::size_t at = column * Bitmap::channels + c;
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3.
            line[at] = static_cast<std::uint8_t>((sums_[at] + count / 2) / count);
        }
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    std::fill(counts_.begin(), counts_.end(), 0);
}

Bitmap RowScaler::finish()
{
    // No further row comes to trigger this flush; a partly filled output row becomes the mean of
    // what it got.
    if (row_ > 0)
        flush();
    // Makes a later addRow() return before it touches the pixels moved out below.
    row_ = height_;
    return std::move(out_);
}

} // namespace lumaro

// Picture decoding (our PNG, bitmap and TIFF readers, libwebp, leptonica, libheif) of arbitrary
// bytes, as the image reader decodes every picture before recognition; the first byte is the
// EXIF orientation to apply.
#include "FuzzSupport.h"

#include "platform/ImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumaro;
    if (size == 0)
        return 0;
    const int orientation = 1 + data[0] % 8;
    const auto bitmap = ImageDecoder::decode(std::span<const std::uint8_t>(data + 1, size - 1), orientation);
    if (bitmap) {
        fuzz::check(bitmap->isValid(), "a decoded picture holds all its pixels");
        fuzz::check(static_cast<std::uint64_t>(bitmap->width) * static_cast<std::uint64_t>(bitmap->height)
                <= ImageDecoder::maxDecodedPixels,
            "at most maxDecodedPixels pixels");
    }
    return 0;
}

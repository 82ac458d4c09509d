// Image metadata (exiv2, libheif for HEIC) read from arbitrary bytes, as the image reader
// reads every picture's properties.
#include "FuzzSupport.h"

#include "extraction/ImageMetadata.h"
#include "platform/ImageProperties.h"
#include "text/Unicode.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumaro;
    const ImageProperties properties = ImageProperties::read(std::span<const std::uint8_t>(data, size));
    fuzz::check(properties.orientation >= 1 && properties.orientation <= 8, "an orientation from 1 to 8");
    const ImageMetadata metadata(properties);
    if (metadata.userComment)
        fuzz::check(text::isValidUtf8(*metadata.userComment), "the user comment is UTF-8");
    if (metadata.width)
        fuzz::check(*metadata.width >= 0, "a width is not negative");
    if (metadata.height)
        fuzz::check(*metadata.height >= 0, "a height is not negative");
    return 0;
}

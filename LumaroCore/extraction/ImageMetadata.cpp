/*
 * Gathers a picture's size, comment, capture date and hints about its origin from its image
 * properties. The constructor that takes a path reads the file and assigns itself from the one
 * that takes properties, so both fill the fields the same way.
 */
#include "extraction/ImageMetadata.h"

#include "extraction/ImageSummarizer.h"
#include "extraction/WholeFile.h"
#include "platform/ImageProperties.h"
#include "text/Dates.h"

#include <string>

namespace lumaro {

ImageMetadata::ImageMetadata(const std::filesystem::path& url)
{
    // If no content comes back, the constructor returns early and the fields keep their initial
    // values.
    const auto content = readWholeFile(url, ImageSummarizer::maxFileBytes);
    if (!content) {
        return;
    }
    *this = ImageMetadata(ImageProperties::read(bytesOf(*content)));
}

ImageMetadata::ImageMetadata(const ImageProperties& properties)
    : width(properties.pixelWidth)
    , height(properties.pixelHeight)
    , userComment(properties.userComment)
    , hasCameraMetadata(properties.hasCameraModel || properties.hasLensModel)
    , isScreenCapture(properties.namesScreenCaptureTool)
{
    if (properties.dateTimeOriginal) {
        // The view points into properties, which outlives the call below.
        const std::optional<std::string_view> offset = properties.offsetTimeOriginal
            ? std::optional<std::string_view>(*properties.offsetTimeOriginal)
            : std::nullopt;
        dateTaken = parseExifDate(*properties.dateTimeOriginal, offset);
    }
}

std::optional<std::chrono::system_clock::time_point> ImageMetadata::parseExifDate(std::string_view dateTime,
    std::optional<std::string_view> offset)
{
    // The offset is appended directly, as in "10:00:00+02:00", which is 08:00 UTC. If the joined
    // text does not parse, the date is tried again without it, so a malformed offset does not lose
    // the date.
    if (offset) {
        std::string withOffset(dateTime);
        withOffset += *offset;
        if (auto date = text::parseDate(withOffset, "yyyy:MM:dd HH:mm:ssxxx", "en_US_POSIX")) {
            return date;
        }
    }
    return text::parseDate(dateTime, "yyyy:MM:dd HH:mm:ss", "en_US_POSIX");
}

} // namespace lumaro

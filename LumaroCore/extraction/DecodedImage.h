// An image file read once and decoded: its properties (orientation, EXIF, size) and its
// pixels. The file's bytes are released before this returns, so recognition never holds
// them next to the decoded picture. Throws SummarizerError::unreadable for a file that
// cannot be read, is larger than ImageSummarizer::maxFileBytes or is not a picture.
#pragma once

#include "platform/Bitmap.h"
#include "platform/ImageProperties.h"

#include <filesystem>

namespace lumaro {

class ReadOnlyFile;

struct DecodedImage {
    ImageProperties properties;
    Bitmap bitmap;

    [[nodiscard]] static DecodedImage read(const std::filesystem::path& url);
    // The same from the file the caller holds open.
    [[nodiscard]] static DecodedImage read(const std::filesystem::path& url, const ReadOnlyFile& file);
};

} // namespace lumaro

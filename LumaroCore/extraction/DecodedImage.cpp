#include "extraction/DecodedImage.h"

#include "extraction/ImageSummarizer.h"
#include "extraction/OpenedFile.h"
#include "extraction/SummarizerError.h"
#include "extraction/WholeFile.h"
#include "platform/ImageDecoder.h"

namespace lumaro {

DecodedImage DecodedImage::read(const std::filesystem::path& url)
{
    return read(url, openedFile(url));
}

DecodedImage DecodedImage::read(const std::filesystem::path& url, const ReadOnlyFile& file)
{
    // The bytes live in this scope only: a 48-megapixel bitmap file is 192 MB on its own.
    const auto content = readWholeFile(file, ImageSummarizer::maxFileBytes);
    if (!content) {
        throw SummarizerError::unreadable(url);
    }
    ImageProperties properties = ImageProperties::read(bytesOf(*content));
    auto bitmap = ImageDecoder::decode(bytesOf(*content), properties.orientation);
    if (!bitmap) {
        throw SummarizerError::unreadable(url);
    }
    return { std::move(properties), std::move(*bitmap) };
}

} // namespace lumaro

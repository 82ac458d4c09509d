/*
 * Gets a document's picture in two stages: a preview stored inside its ZIP package, then the
 * output of a thumbnailer installed for its MIME type. Both stages read the same open file and
 * hand encoded bytes to one decoder, and the request's path adds only the extension for the
 * external run. The stop request is checked between steps, and the external run also receives it.
 */
#include "extraction/Thumbnailer.h"

#include "extraction/EpubPackage.h"
#include "extraction/WholeFile.h"
#include "extraction/ZipReader.h"
#include "platform/ExternalThumbnailer.h"
#include "platform/ImageDecoder.h"

#include <array>
#include <cstdint>

namespace lumaro {

namespace {

constexpr std::int64_t maxArchiveBytes = 200 * 1024 * 1024;

std::optional<Bitmap> decoded(const std::string& bytes)
{
    return ImageDecoder::decode(bytesOf(bytes));
}

} // namespace

std::optional<std::string> Thumbnailer::packagePreview(const ReadOnlyFile& file)
{
    const auto archive = ZipReader::open(file, maxArchiveBytes);
    if (!archive)
        return std::nullopt;
    static constexpr std::array<const char*, 4> previews {
        "preview.jpg", "QuickLook/Thumbnail.jpg", "docProps/thumbnail.jpeg", "Thumbnails/thumbnail.png",
    };
    // The first non-empty entry wins. One that is present but empty or unreadable gives way to the
    // next name, and the EPUB cover is tried after all of them.
    for (const char* name : previews) {
        if (archive->entries().contains(name))
            if (auto bytes = archive->data(name); bytes && !bytes->empty())
                return bytes;
    }
    if (const auto book = EpubPackage::read(*archive); book && book->coverEntry)
        return archive->data(*book->coverEntry);
    return std::nullopt;
}

std::optional<Bitmap> Thumbnailer::generate(const ThumbnailRequest& request, std::stop_token stop) const
{
    // Without the caller's open file the request's name is opened once here.
    const auto input = request.opened ? request.opened : ReadOnlyFile::open(request.file);
    if (!input)
        return std::nullopt;
    // A preview that does not decode is no failure: control falls through to the installed
    // thumbnailer.
    if (const auto preview = packagePreview(*input)) {
        if (stop.stop_requested())
            return std::nullopt;
        if (auto image = decoded(*preview))
            return image;
    }
    const auto installed = ExternalThumbnailer::forMimeType(request.mimeType);
    if (!installed || stop.stop_requested())
        return std::nullopt;
    const auto written = installed->run(*input, request.file.extension().string(), request.size, stop);
    if (!written || stop.stop_requested())
        return std::nullopt;
    return decoded(*written);
}

} // namespace lumaro

// Thumbnails of office, iWork and EPUB documents for text recognition, in place of a desktop
// thumbnail service: first the preview picture the package carries (iWork preview.jpg and
// QuickLook/Thumbnail.jpg, OOXML docProps/thumbnail.jpeg, ODF Thumbnails/thumbnail.png, the
// EPUB cover its package document names), otherwise an installed freedesktop thumbnailer
// for the file's MIME type. Pictures come back decoded, transparent parts on white. A
// blocking call: a stop request ends it promptly, killing a running thumbnailer.
#pragma once

#include "platform/Bitmap.h"
#include "platform/ReadOnlyFile.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace lumaro {

struct ThumbnailRequest {
    std::filesystem::path file; // its name; its content is read from `opened` when given
    std::optional<ReadOnlyFile> opened; // the file as the caller opened it
    std::string mimeType; // chooses the installed thumbnailer
    int size = 1600;      // pixels asked of an installed thumbnailer
};

struct Thumbnailer {
    // The picture, or nothing when neither the package nor a thumbnailer gives one.
    [[nodiscard]] std::optional<Bitmap> generate(const ThumbnailRequest& request, std::stop_token stop) const;
    // The encoded preview picture inside the package, or nothing.
    [[nodiscard]] static std::optional<std::string> packagePreview(const ReadOnlyFile& file);
};

} // namespace lumaro

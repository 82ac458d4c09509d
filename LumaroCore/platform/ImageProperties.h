// What an image file's own metadata says, read over exiv2 (libheif for HEIC) from bytes in
// memory, without decoding pixels. Every field starts absent and is set only from a value of
// the expected type; unreadable metadata leaves everything absent. Nothing here throws.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumaro {

struct ImageProperties {
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    std::optional<std::string> dateTimeOriginal;   // EXIF, as written ("2024:03:05 14:30:00")
    std::optional<std::string> offsetTimeOriginal; // EXIF ("+01:00")
    std::optional<std::string> userComment;        // EXIF
    bool hasCameraModel = false;                   // TIFF Model present, whatever its value
    bool hasLensModel = false;                     // EXIF LensModel present, whatever its value
    // A PNG text "Software" names a screen-capture tool (GNOME, KDE, Flameshot, ksnip, Xfce).
    bool namesScreenCaptureTool = false;
    int orientation = 1;                           // EXIF orientation, 1 to 8

    [[nodiscard]] static ImageProperties read(std::span<const std::uint8_t> bytes);
};

} // namespace lumaro

// Small writers for image metadata that the Debian tools here cannot set: an EXIF block
// in a JPEG, a text chunk in a PNG, and a PNG header that declares any size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::testing {

struct ExifFields {
    std::optional<std::string> model = std::nullopt;
    std::optional<std::string> dateTimeOriginal = std::nullopt;
    std::optional<std::string> offsetTimeOriginal = std::nullopt;
    std::optional<std::string> userComment = std::nullopt; // written with the ASCII character code
    std::optional<std::string> lensModel = std::nullopt;
    std::optional<int> orientation = std::nullopt;
};

// Inserts an APP1 EXIF segment right after the JPEG's start marker.
[[nodiscard]] bool addExif(const std::filesystem::path& jpeg, const ExifFields& fields);
// Inserts a tEXt chunk right after the PNG's header chunk.
[[nodiscard]] bool addPngText(const std::filesystem::path& png, const std::string& keyword, const std::string& text);
// A picture of black text lines on white, rendered by ImageMagick in a size that text
// recognition reads reliably; the format follows the file's extension.
[[nodiscard]] bool writeTextPicture(const std::filesystem::path& file, const std::vector<std::string>& lines,
    int width = 1400);
// A PNG that is only a signature, a header chunk of the given size and an end chunk.
[[nodiscard]] std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t width, std::uint32_t height);

} // namespace lumaro::testing

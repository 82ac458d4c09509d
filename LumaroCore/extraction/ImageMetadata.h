// What an image file's own properties say: pixel size, capture date, EXIF comment, whether
// a camera took it and whether a screen-capture tool saved it. Reading never fails: the
// fields of unreadable properties stay absent.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

struct ImageProperties;

struct ImageMetadata {
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::chrono::system_clock::time_point> dateTaken;
    std::optional<std::string> userComment;
    bool hasCameraMetadata = false;
    // Linux has no screen-capture attribute in a metadata index: the picture's own PNG
    // "Software" text naming a screenshot tool stands for it.
    bool isScreenCapture = false;

    ImageMetadata() = default;
    explicit ImageMetadata(const std::filesystem::path& url);
    explicit ImageMetadata(const ImageProperties& properties);

    // An EXIF date-time ("2024:03:05 14:30:00") with its offset ("+01:00") when given, else
    // in the current time zone; nothing when neither form reads.
    [[nodiscard]] static std::optional<std::chrono::system_clock::time_point> parseExifDate(std::string_view dateTime,
        std::optional<std::string_view> offset);
};

} // namespace lumaro

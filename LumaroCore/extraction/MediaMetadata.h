// What the audio and video readers take from a media file's metadata in the same way.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {
class MediaFile;
class ReadOnlyFile;
}

namespace lumaro::MediaMetadata {

// FFmpeg's common keys, the same for ID3, QuickTime/MP4, Vorbis and RIFF tags.
inline constexpr std::string_view titleKey = "title";
inline constexpr std::string_view artistKey = "artist";
inline constexpr std::string_view albumKey = "album";

// The first entry with the key, trimmed of white space and line breaks; absent when empty.
[[nodiscard]] std::optional<std::string> string(const MediaFile& media, std::string_view key);
// The recording's creation date, else the file's date (FileDates), else nothing.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> date(const MediaFile& media,
    const std::filesystem::path& file);
// The same with the date of the file the reader holds open.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> date(const MediaFile& media,
    const ReadOnlyFile& file);
// The extension upper-cased ("m4a" -> "M4A"); absent without one.
[[nodiscard]] std::optional<std::string> extensionFormatName(const std::filesystem::path& file);

} // namespace lumaro::MediaMetadata

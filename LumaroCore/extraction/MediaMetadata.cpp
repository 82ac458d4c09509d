/*
 * Reads tags, dates and a format name for media files, turning blank values into absent ones. Both
 * date functions prefer the recorded creation date and differ only in how they reach the file's
 * own date.
 */
#include "extraction/MediaMetadata.h"

#include "platform/FileDates.h"
#include "platform/MediaFile.h"
#include "text/Unicode.h"

namespace lumaro::MediaMetadata {

std::optional<std::string> string(const MediaFile& media, std::string_view key)
{
    const auto value = media.metadataValue(key);
    if (!value)
        return std::nullopt;
    // Repaired first, so that trimming works on valid UTF-8.
    std::string trimmed = text::trimmedWithNewlines(text::repairedUtf8(*value));
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

std::optional<std::chrono::system_clock::time_point> date(const MediaFile& media, const std::filesystem::path& file)
{
    const auto fileDate = FileDates::date(file);
    if (auto recorded = media.creationDate())
        return recorded;
    return fileDate;
}

std::optional<std::chrono::system_clock::time_point> date(const MediaFile& media, const ReadOnlyFile& file)
{
    if (auto recorded = media.creationDate())
        return recorded;
    return FileDates::date(file);
}

std::optional<std::string> extensionFormatName(const std::filesystem::path& file)
{
    // The extension comes with its dot and covers the last part only: "a.tar.gz" gives "GZ", while
    // "name." leaves nothing once the dot is gone.
    std::string extension = file.extension().string();
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    if (extension.empty())
        return std::nullopt;
    return text::uppercased(text::repairedUtf8(extension));
}

} // namespace lumaro::MediaMetadata

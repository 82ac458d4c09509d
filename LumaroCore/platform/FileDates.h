// The file system's date for a file: when it was created, else when its content last
// changed. Every reader whose format records no date of its own falls back to it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace lumaro {
class ReadOnlyFile;
}

namespace lumaro::FileDates {

// Birth time when the file system records one, else the modification time; nothing when
// the file cannot be examined. A symbolic link is dated itself, never its target.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> date(const std::filesystem::path& file);
// The same for a file a reader holds open: the file it reads, whatever its name leads to now.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> date(const ReadOnlyFile& file);

} // namespace lumaro::FileDates

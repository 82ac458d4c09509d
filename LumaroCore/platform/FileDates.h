// The file system's date for a file: when it was created, else when its content last
// changed. Every reader whose format records no date of its own falls back to it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace lumaro::FileDates {

// Birth time when the file system records one, else the modification time; nothing when
// the file cannot be examined. A symbolic link is dated itself, never its target.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> date(const std::filesystem::path& file);

} // namespace lumaro::FileDates

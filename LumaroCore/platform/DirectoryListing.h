// The direct entries of a folder by name, as bytes: hidden entries and subfolders included,
// "." and ".." left out, no recursion.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

// Sorted by byte order (code-point order for UTF-8); nothing when the folder cannot be read.
[[nodiscard]] std::optional<std::vector<std::string>> listDirectory(const std::filesystem::path& folder);

} // namespace lumaro

// The whole content of a file that a reader parses in memory, read once through the safe
// open, as large as it was when opened; nothing when it cannot be opened, is not a regular
// file, is larger than maxBytes or a read fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace lumaro {

class ReadOnlyFile;

[[nodiscard]] std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes);
// The same from a file the caller holds open.
[[nodiscard]] std::optional<std::string> readWholeFile(const ReadOnlyFile& file, std::size_t maxBytes);

[[nodiscard]] inline std::span<const std::uint8_t> bytesOf(const std::string& content)
{
    return { reinterpret_cast<const std::uint8_t*>(content.data()), content.size() };
}

} // namespace lumaro

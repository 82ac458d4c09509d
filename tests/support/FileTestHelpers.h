// Small helpers for tests on real files in a temporary folder.
#pragma once

#include "support/TemporaryFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::testing {

// Writes (creating or truncating) a file in the folder and returns its path.
std::filesystem::path writeFile(const TemporaryFolder& folder, std::string_view name, std::string_view content = "x");
[[nodiscard]] std::string contentOf(const std::filesystem::path& file);
[[nodiscard]] std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file);
// Whether the file system at folder keeps user extended attributes.
[[nodiscard]] bool supportsUserAttributes(const std::filesystem::path& folder);
// Descriptors open in this process.
[[nodiscard]] int openDescriptorCount();
// Every entry name in folder, sorted, joined by "|".
[[nodiscard]] std::string listing(const std::filesystem::path& folder);

} // namespace lumaro::testing

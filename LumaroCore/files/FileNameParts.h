// The pieces of a file location the file services work with, taken by bytes.
#pragma once

#include <filesystem>
#include <string>

namespace lumaro::FileNameParts {

// The last path component.
[[nodiscard]] std::string name(const std::filesystem::path& url);
// The part after the last dot of the name, without the dot; empty when there is none
// (also for a name whose only dot leads it, such as ".profile").
[[nodiscard]] std::string extension(const std::filesystem::path& url);
// The name without its last extension.
[[nodiscard]] std::string baseName(const std::filesystem::path& url);
// The path of name inside the folder that holds url.
[[nodiscard]] std::filesystem::path sibling(const std::filesystem::path& url, const std::string& name);

} // namespace lumaro::FileNameParts

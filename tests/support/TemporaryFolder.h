// A fresh folder under the system's temporary directory for one test, removed with all it
// holds afterwards. Tests never touch the user's real folders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumaro::testing {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // Writes (creating or truncating) a file in the folder and returns its path.
    std::filesystem::path write(std::string_view name, std::string_view content = "x") const;

private:
    std::filesystem::path path_;
};

// Whether the file system at folder keeps user extended attributes.
[[nodiscard]] bool supportsUserAttributes(const std::filesystem::path& folder);
// Descriptors open in this process.
[[nodiscard]] int openDescriptorCount();
// Every file name in folder, sorted.
[[nodiscard]] std::string listing(const std::filesystem::path& folder);

} // namespace lumaro::testing

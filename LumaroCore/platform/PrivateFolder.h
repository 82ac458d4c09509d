// A fresh folder that only this user may enter, made under the temporary directory and
// removed with everything in it when the value goes. Symbolic links left in it are removed,
// never followed.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumaro {

class PrivateFolder {
public:
    // Nothing when it cannot be made.
    [[nodiscard]] static std::optional<PrivateFolder> create(std::string_view prefix);
    ~PrivateFolder();
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    explicit PrivateFolder(std::filesystem::path path)
        : path_(std::move(path))
    {
    }
    std::filesystem::path path_;
};

} // namespace lumaro

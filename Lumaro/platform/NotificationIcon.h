// The application's icon as a notification names it. A server finds an installed icon by its
// theme name; a program run from its build tree has nothing installed, and the server cannot
// read our resources, so there the icon is named by the file shipped beside the program.
#pragma once

#include <QString>

#include <filesystem>
#include <vector>

namespace lumaro {

struct NotificationIcon {
    static constexpr const char* themeName = "lumaro";

    QString appIcon;   // Notify's app_icon: the theme name, or the file's URI
    QString imagePath; // the "image-path" hint: the file's URI where the icon is not installed

    friend bool operator==(const NotificationIcon&, const NotificationIcon&) = default;

    // The icon installed under one of the data folders (as the installation puts it), else the
    // file lumaro.svg in the program's folder, else none. Reads the disk: not on the
    // interface thread.
    [[nodiscard]] static NotificationIcon find(
        const std::vector<std::filesystem::path>& dataFolders, const std::filesystem::path& programFolder);
    // $XDG_DATA_HOME, then $XDG_DATA_DIRS, each with its default.
    [[nodiscard]] static std::vector<std::filesystem::path> dataFolders();
};

} // namespace lumaro

/*
 * Chooses how a notification names its icon by probing the disk: the theme name when a data folder
 * holds the installed file, else a URI of the file beside the program, else empty strings.
 */
#include "platform/NotificationIcon.h"

#include <QStandardPaths>
#include <QUrl>

#include <system_error>

namespace lumaro {
namespace {

// Where the installation puts the icon (Lumaro/CMakeLists.txt) and where the build puts it.
const std::filesystem::path installedIcon = "icons/hicolor/scalable/apps/lumaro.svg";
const std::filesystem::path builtIcon = "lumaro.svg";

bool isFile(const std::filesystem::path& path)
{
    // With the error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

NotificationIcon NotificationIcon::find(
    const std::vector<std::filesystem::path>& dataFolders, const std::filesystem::path& programFolder)
{
    for (const auto& folder : dataFolders)
        if (isFile(folder / installedIcon))
            return {QString::fromLatin1(themeName), {}};
    const auto beside = programFolder / builtIcon;
    // A relative program folder, such as an empty one, would make the result depend on the working
    // directory.
    if (!programFolder.is_absolute() || !isFile(beside))
        return {};
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(beside.lexically_normal().string()))
                            .toString(QUrl::FullyEncoded);
    return {uri, uri};
}

std::vector<std::filesystem::path> NotificationIcon::dataFolders()
{
    std::vector<std::filesystem::path> folders;
    for (const auto& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.emplace_back(folder.toStdString());
    return folders;
}

} // namespace lumaro

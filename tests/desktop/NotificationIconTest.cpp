/*
 * Checks where the notification icon comes from: the theme icon's name when a data folder has it
 * installed, else a file URI to the copy beside the program, else nothing. Each case builds its
 * own data folders and program folder, then compares both fields of the result.
 */
#include "platform/NotificationIcon.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace lumaro {
namespace {

using testing::TemporaryFolder;

void place(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "<svg/>";
}

TEST(NotificationIcon, IsTheInstalledThemeIconElseTheFileBesideTheProgram)
{
    const struct {
        const char* name;
        // Installed icons win over the copy beside the program, as the first case has both.
        std::vector<std::string> installedUnder; // data folders (of user, system) holding the icon
        bool beside;                             // the build tree's copy beside the program
        bool expectName;
        bool expectFile;
    } cases[] = {
        {"installed for the user", {"user"}, true, true, false},
        {"installed for the system", {"system"}, false, true, false},
        {"run from the build tree", {}, true, false, true},
        {"neither", {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder root;
        // The space in this folder's name makes the URI need escaping.
        const auto program = root / "build dir" / "Lumaro";
        std::filesystem::create_directories(program);
        for (const auto& folder : c.installedUnder)
            place(root / folder / "icons" / "hicolor" / "scalable" / "apps" / "lumaro.svg");
        // An icon of another size or of another name is not ours.
        place(root / "system" / "icons" / "hicolor" / "48x48" / "apps" / "lumaro.png");
        // These decoys are there in every case, so even "neither" has icons to pass over.
        place(root / "system" / "icons" / "hicolor" / "scalable" / "apps" / "lumaro-tray-idle.svg");
        if (c.beside)
            place(program / "lumaro.svg");

        const auto icon = NotificationIcon::find({root / "user", root / "system"}, program);

        // Only the space is escaped here, as %20, so the temporary folder's own path must need no
        // escaping.
        const QString uri = "file://" + QString::fromStdString(root.path().string()) + "/build%20dir/Lumaro/lumaro.svg";
        // The name goes in appIcon alone, while the URI fills both fields.
        const NotificationIcon expected = c.expectName ? NotificationIcon {"lumaro", {}}
            : c.expectFile                             ? NotificationIcon {uri, uri}
                                                       : NotificationIcon {};
        EXPECT_EQ(icon.appIcon, expected.appIcon);
        EXPECT_EQ(icon.imagePath, expected.imagePath);
    }
}

} // namespace
} // namespace lumaro

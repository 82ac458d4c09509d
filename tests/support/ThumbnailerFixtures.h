// An isolated set of XDG data folders for tests of installed thumbnailers: while the value
// lives, XDG_DATA_HOME and XDG_DATA_DIRS point into a temporary folder, so no thumbnailer of
// the machine or the user is ever found, and fake ones can be installed. The machine's MIME
// database stays visible through a link.
#pragma once

#include "support/TemporaryFolder.h"

#include <filesystem>
#include <optional>
#include <string>

namespace lumaro::testing {

class TestDataFolders {
public:
    TestDataFolders();
    ~TestDataFolders();
    TestDataFolders(const TestDataFolders&) = delete;
    TestDataFolders& operator=(const TestDataFolders&) = delete;

    [[nodiscard]] std::filesystem::path home() const { return folder_ / "home"; }
    [[nodiscard]] std::filesystem::path system() const { return folder_ / "system"; }
    [[nodiscard]] std::filesystem::path scratch() const { return folder_ / "scratch"; }

    // Writes `<data>/thumbnailers/<name>.thumbnailer` whose Exec runs a shell script with the
    // given body (the script is called as `script <arguments>`); returns the script's path.
    std::filesystem::path installThumbnailer(const std::filesystem::path& data, const std::string& name,
        const std::string& mimeTypes, const std::string& arguments, const std::string& scriptBody,
        const std::string& tryExec = {});

private:
    TemporaryFolder folder_;
    std::optional<std::string> savedHome_;
    std::optional<std::string> savedDirs_;
};

} // namespace lumaro::testing

/*
 * Points the process's XDG data variables into a temporary tree and fills it with fake
 * thumbnailers, each a shell script plus the entry that runs it. The old values are saved in the
 * member initialisers, before the constructor's body overwrites them. The destructor restores them
 * while the tree still exists, since members are destroyed after its body. The environment belongs
 * to the whole process, so overlapping lifetimes must nest.
 */
#include "support/ThumbnailerFixtures.h"

#include "support/ZipWriter.h"

#include <cstdlib>

namespace lumaro::testing {

namespace {

// Keeps an unset variable apart from an empty one, and copies the text because a later setenv may
// invalidate the pointer.
std::optional<std::string> saved(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

} // namespace

TestDataFolders::TestDataFolders()
    : savedHome_(saved("XDG_DATA_HOME")), savedDirs_(saved("XDG_DATA_DIRS"))
{
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(system());
    std::filesystem::create_directories(scratch());
    // Content types still need the machine's shared-mime-info database.
    for (const char* installed : { "/usr/share/mime", "/usr/local/share/mime" }) {
        // The first folder with a built cache wins; linked under system(), it is found through
        // XDG_DATA_DIRS.
        if (std::filesystem::exists(std::filesystem::path(installed) / "mime.cache")) {
            std::filesystem::create_directory_symlink(installed, system() / "mime");
            break;
        }
    }
    ::setenv("XDG_DATA_HOME", home().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", system().c_str(), 1);
}

TestDataFolders::~TestDataFolders()
{
    restore("XDG_DATA_HOME", savedHome_);
    restore("XDG_DATA_DIRS", savedDirs_);
}

std::filesystem::path TestDataFolders::installThumbnailer(const std::filesystem::path& data, const std::string& name,
    const std::string& mimeTypes, const std::string& arguments, const std::string& scriptBody,
    const std::string& tryExec)
{
    const auto script = scratch() / (name + ".sh");
    writeFile(script, "#!/bin/sh\n" + scriptBody + "\n");
    // Exec names the script directly, so it needs the execute permission.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(data / "thumbnailers");
    std::string entry = "[Thumbnailer Entry]\n";
    if (!tryExec.empty())
        entry += "TryExec=" + tryExec + "\n";
    entry += "Exec=" + script.string() + " " + arguments + "\nMimeType=" + mimeTypes + "\n";
    writeFile(data / "thumbnailers" / (name + ".thumbnailer"), entry);
    return script;
}

} // namespace lumaro::testing

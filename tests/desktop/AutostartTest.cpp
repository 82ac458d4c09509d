// The login entry on real files: where it lives, when it counts as ours, quoting of the
// program's path, and what is left alone.
#include "platform/Autostart.h"

#include "appsupport/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumaro {
namespace {

// Only an absolute XDG_CONFIG_HOME is taken. Unset, empty and relative values all fall back to
// .config under HOME, so "relative/config" gives /home/lea/.config/autostart/lumaro.desktop.
TEST(AutostartTest, LivesInTheConfigurationHomesAutostartFolder)
{
    struct Case {
        const char* configHome; // nothing: unset
        const char* expected;
    };
    const Case cases[] = {
        { "/tmp/config", "/tmp/config/autostart/lumaro.desktop" },
        { nullptr, "/home/lea/.config/autostart/lumaro.desktop" },
        { "", "/home/lea/.config/autostart/lumaro.desktop" },
        { "relative/config", "/home/lea/.config/autostart/lumaro.desktop" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configHome ? c.configHome : "unset");
        testing::ScopedEnvironment home("HOME", "/home/lea");
        testing::ScopedEnvironment config("XDG_CONFIG_HOME",
            c.configHome ? std::optional<std::string>(c.configHome) : std::nullopt);
        EXPECT_EQ(Autostart::standardFile(), c.expected);
    }
}

// Two layers of escaping add up inside the quotes. A dollar, backtick or double quote gets a
// backslash, which is itself doubled, so a$b is written with two backslashes before the dollar. A
// backslash in the path becomes two, then four. A space needs only the quotes.
TEST(AutostartTest, QuotesThePathAsDesktopEntriesWant)
{
    struct Case {
        const char* program;
        const char* exec;
    };
    const Case cases[] = {
        { "/usr/bin/lumaro", R"("/usr/bin/lumaro")" },
        { "/opt/Mes Applis/lumaro", R"("/opt/Mes Applis/lumaro")" },
        { "/opt/a$b`c\"d/lumaro", R"("/opt/a\\$b\\`c\\"d/lumaro")" },
        { "/opt/a\\b/lumaro", R"("/opt/a\\\\b/lumaro")" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(Autostart::execLine(c.program), c.exec);
    }
}

TEST(AutostartTest, RegistersAndUnregistersOnlyItsOwnEntry)
{
    testing::TemporaryFolder root;
    const auto file = root.path() / "autostart" / "lumaro.desktop";
    const Autostart ours(file, "/opt/Lumaro/lumaro");
    EXPECT_FALSE(ours.isRegistered());
    ours.registerEntry();
    EXPECT_TRUE(ours.isRegistered());
    // Written again over itself, whole.
    ours.registerEntry();
    EXPECT_TRUE(ours.isRegistered());
    // The folder holds one entry after two writes, so rewriting leaves no second or temporary file
    // beside the first.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    // Another build's entry is not ours: not registered, and not removed.
    const Autostart other(file, "/usr/bin/lumaro");
    // Both objects name the same file and differ only in the program, so ownership has to come
    // from what the entry says, not from the file being there.
    EXPECT_FALSE(other.isRegistered());
    other.unregisterEntry();
    EXPECT_TRUE(std::filesystem::exists(file));

    ours.unregisterEntry();
    EXPECT_FALSE(std::filesystem::exists(file));
    // Nothing to remove is no failure.
    ours.unregisterEntry();
}

TEST(AutostartTest, AFolderThatCannotBeMadeIsAFrenchError)
{
    testing::TemporaryFolder root;
    // A plain file takes the folder's name, so the folder cannot be created whatever the
    // permissions are.
    std::ofstream(root.path() / "autostart") << "un fichier";
    const Autostart entry(root.path() / "autostart" / "lumaro.desktop", "/usr/bin/lumaro");
    try {
        entry.registerEntry();
        FAIL() << "registered";
    } catch (const AutostartError& error) {
        EXPECT_EQ(std::string(error.what()),
            "Ouverture à la connexion impossible : le dossier des programmes lancés à la connexion ne peut "
            "pas être créé.");
        // The message shown is a fixed French sentence; the underlying reason travels apart from
        // it in cause().
        EXPECT_FALSE(error.cause().empty());
    }
    // Asking about an entry whose parent is a plain file answers no instead of throwing.
    EXPECT_FALSE(entry.isRegistered());
}

} // namespace
} // namespace lumaro

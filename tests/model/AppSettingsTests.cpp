/*
 * Tests how AppSettings reads, validates and stores values in an INI file through Qt. The fixture
 * points XDG_CONFIG_HOME at a temporary folder, which also holds the files written by hand. Tests
 * change values through the setters or in the file's text, then read them through the same object,
 * a new one, or a new one on a copy. The copy matters because QSettings objects on one file share
 * a cache within the process, so only another path proves what is on the disk. Failures are
 * provoked by putting a folder or a file where the other kind belongs.
 */
#include "model/AppSettings.h"

#include "appsupport/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

namespace lumaro {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryFolder;

// Each test gets configuration folders of its own, so no test sees another's file.
class AppSettingsTest : public ::testing::Test {
protected:
    // Must stay declared before `configHome`, whose initialiser uses it. Destruction runs in
    // reverse, so the variable's guard goes before the folder does.
    TemporaryFolder home;
    ScopedEnvironment configHome { "XDG_CONFIG_HOME", (home / "config").string() };

    // Spelled out from the fixture's own folder instead of asking AppSettings, so that the tests
    // have an independent path to compare with.
    [[nodiscard]] std::filesystem::path standardFile() const { return home / "config" / "lumaro" / "lumaro.ini"; }

    // The keys the file really holds, as Qt reads it from the disk.
    [[nodiscard]] static QStringList storedKeys(const std::filesystem::path& file)
    {
        // Qt gives keys of the [General] section without a prefix, so the result holds "paused"
        // and not "General/paused".
        return QSettings(QString::fromStdString(file.string()), QSettings::IniFormat).allKeys();
    }

    // A file as the user would edit it by hand.
    [[nodiscard]] std::filesystem::path handWritten(const std::string& name, const std::string& lines) const
    {
        // Each name gets its own folder, so files made under different names never share a path or
        // Qt's cached state for it.
        const auto file = home / name / "lumaro.ini";
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary and closes at the end of this statement, so the text is in the
        // file before the path is returned.
        std::ofstream(file) << "[General]\n" << lines;
        return file;
    }
};

TEST_F(AppSettingsTest, FirstStartReadsEveryDefault)
{
    const AppSettings settings;
    EXPECT_EQ(settings.file(), standardFile());
    EXPECT_EQ(settings.templatePattern(), "{date:yyyy-MM-dd} {title}");
    EXPECT_TRUE(settings.genericOnly());
    EXPECT_EQ(settings.autoThreshold(), 0.6);
    EXPECT_FALSE(settings.paused());
    EXPECT_FALSE(settings.onboarded());
    EXPECT_TRUE(settings.notifyAutomatic());
    EXPECT_EQ(settings.settingsTab(), "folders");
    EXPECT_EQ(settings.modelEndpoint(), "http://127.0.0.1:11434/v1");
    EXPECT_EQ(settings.modelName(), "");
    EXPECT_FALSE(std::filesystem::exists(standardFile())) << "reading made the file";
}

TEST_F(AppSettingsTest, DefaultsAreNeverWritten)
{
    AppSettings settings;
    settings.setPaused(true);
    // Read every key after the write, which is when a registration that writes would show.
    EXPECT_TRUE(settings.genericOnly());
    EXPECT_EQ(settings.autoThreshold(), 0.6);
    EXPECT_EQ(settings.templatePattern(), "{date:yyyy-MM-dd} {title}");
    EXPECT_EQ(settings.modelEndpoint(), "http://127.0.0.1:11434/v1");
    settings.setOnboarded(false); // the user's choice, even though it equals the default
    // Exactly the two keys that were set, in alphabetical order. "onboarded" is there although
    // false is its default, and the keys that were only read are absent. A default copied into the
    // file would go on overriding a later change of that default.
    EXPECT_EQ(storedKeys(standardFile()), (QStringList { "onboarded", "paused" }));
}

TEST_F(AppSettingsTest, StoredValuesOverrideDefaults)
{
    // Every value here differs from its default, so a key that was not read would fail its check.
    // The template is quoted because of its comma.
    const AppSettings settings(handWritten("hand",
        "template=\"{title}, {date:MMMM yyyy}\"\n"
        "genericOnly=false\n"
        "autoThreshold=0.85\n"
        "paused=true\n"
        "onboarded=true\n"
        "notifyAutomatic=false\n"
        "settingsTab=general\n"
        "modelEndpoint=http://[::1]:8080/v1\n"
        "modelName=qwen2.5:3b\n"));
    EXPECT_EQ(settings.templatePattern(), "{title}, {date:MMMM yyyy}");
    EXPECT_FALSE(settings.genericOnly());
    EXPECT_EQ(settings.autoThreshold(), 0.85);
    EXPECT_TRUE(settings.paused());
    EXPECT_TRUE(settings.onboarded());
    EXPECT_FALSE(settings.notifyAutomatic());
    EXPECT_EQ(settings.settingsTab(), "general");
    EXPECT_EQ(settings.modelEndpoint(), "http://[::1]:8080/v1");
    EXPECT_EQ(settings.modelName(), "qwen2.5:3b");
}

TEST_F(AppSettingsTest, WrittenValuesReachTheFileReadably)
{
    AppSettings settings;
    // The dash, the accent and the comma put both the encoding and the quoting of the INI form to
    // the test.
    settings.setTemplatePattern("{kind} – {title}, {date} é");
    settings.setGenericOnly(false);
    settings.setAutoThreshold(0.75);
    settings.setNotifyAutomatic(false);
    settings.setSettingsTab("naming");
    settings.setModelEndpoint("http://127.0.0.2:9000/v1");
    settings.setModelName("mistral");

    // This run reads back what it wrote, as the settings window does after each change.
    EXPECT_EQ(settings.templatePattern(), "{kind} – {title}, {date} é");
    EXPECT_FALSE(settings.genericOnly());
    EXPECT_EQ(settings.autoThreshold(), 0.75);
    EXPECT_FALSE(settings.notifyAutomatic());
    EXPECT_EQ(settings.settingsTab(), "naming");

    // The file is read as plain text, without Qt, to check the form a user would see: 0.75 as a
    // short decimal and false as a word. It also shows that the setters have reached the disk by
    // the time they return.
    std::ifstream stream(standardFile());
    const std::string text { std::istreambuf_iterator<char>(stream), {} };
    EXPECT_NE(text.find("autoThreshold=0.75\n"), std::string::npos) << text;
    EXPECT_NE(text.find("genericOnly=false\n"), std::string::npos) << text;

    // A fresh reader of a copy sees only what is on the disk, not Qt's cache of this file.
    const auto copy = home / "copy.ini";
    std::filesystem::copy_file(standardFile(), copy);
    const AppSettings reread(copy);
    EXPECT_EQ(reread.templatePattern(), "{kind} – {title}, {date} é");
    EXPECT_FALSE(reread.genericOnly());
    EXPECT_EQ(reread.autoThreshold(), 0.75);
    EXPECT_FALSE(reread.notifyAutomatic());
    EXPECT_EQ(reread.settingsTab(), "naming");
    EXPECT_EQ(reread.modelEndpoint(), "http://127.0.0.2:9000/v1");
    EXPECT_EQ(reread.modelName(), "mistral");
}

TEST_F(AppSettingsTest, ValueOfTheWrongTypeReadsAsTheDefault)
{
    struct Case {
        const char* line;
        // Returns true when the getter gives the default in spite of the line.
        std::function<bool(const AppSettings&)> readsDefault;
    };
    // The values are ones that a lenient conversion could accept. "0" must not turn `genericOnly`
    // off, and "nan" and "inf" can be parsed as doubles, so a successful conversion is not enough
    // for the threshold. "0,8" is a list of two items in Qt's INI form, not a decimal number.
    const Case cases[] = {
        { "genericOnly=0", [](const AppSettings& s) { return s.genericOnly(); } },
        { "genericOnly=", [](const AppSettings& s) { return s.genericOnly(); } },
        { "paused=yes", [](const AppSettings& s) { return !s.paused(); } },
        { "notifyAutomatic=0.5", [](const AppSettings& s) { return s.notifyAutomatic(); } },
        { "autoThreshold=abc", [](const AppSettings& s) { return s.autoThreshold() == 0.6; } },
        { "autoThreshold=0,8", [](const AppSettings& s) { return s.autoThreshold() == 0.6; } },
        { "autoThreshold=nan", [](const AppSettings& s) { return s.autoThreshold() == 0.6; } },
        { "autoThreshold=inf", [](const AppSettings& s) { return s.autoThreshold() == 0.6; } },
        { "settingsTab=advanced", [](const AppSettings& s) { return s.settingsTab() == "folders"; } },
        // An unquoted comma makes a list in Qt's INI form.
        { "template=a, b", [](const AppSettings& s) { return s.templatePattern() == "{date:yyyy-MM-dd} {title}"; } },
        { "modelName=a, b", [](const AppSettings& s) { return s.modelName().empty(); } },
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The row number makes each file's path unique, so no case reads what Qt cached for the
        // one before.
        const AppSettings settings(handWritten("case" + std::to_string(row++), std::string(c.line) + "\n"));
        EXPECT_TRUE(c.readsDefault(settings));
    }
}

TEST_F(AppSettingsTest, ValuesWithoutMeaningAreRefusedBeforeAnythingIsWritten)
{
    AppSettings settings;
    EXPECT_THROW(settings.setAutoThreshold(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(settings.setAutoThreshold(std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_THROW(settings.setSettingsTab("advanced"), std::invalid_argument);
    // No earlier write has made the file, so its absence shows that the setters throw before they
    // touch the disk. The two checks below do the same for the values held in memory.
    EXPECT_FALSE(std::filesystem::exists(standardFile()));
    EXPECT_EQ(settings.autoThreshold(), 0.6);
    EXPECT_EQ(settings.settingsTab(), "folders");
}

TEST_F(AppSettingsTest, WriteThatCannotReachTheDiskThrows)
{
    // The file's place is taken by a folder.
    std::filesystem::create_directories(standardFile());
    // A folder at the file's path does not stop construction; the failure comes with the first
    // write.
    AppSettings blocked;
    try {
        blocked.setPaused(true);
        FAIL() << "the write was taken for stored";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error, SettingsError::fileNotWritable());
    }

    // The settings folder's place is taken by a file.
    std::ofstream(home / "plain") << "x";
    AppSettings noFolder(home / "plain" / "lumaro.ini");
    try {
        noFolder.setOnboarded(true);
        FAIL() << "the write was taken for stored";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.errorCase(), SettingsError::Case::folderNotCreatable);
        // Only the presence of a system error number is checked, not which one it is.
        EXPECT_NE(error.errorNumber(), 0);
    }
    // The refused value must not stay in the object either: `onboarded` still gives its default.
    EXPECT_FALSE(noFolder.onboarded());
}

TEST_F(AppSettingsTest, AFailedWriteLeavesTheStoredValueAndTheNextWriteCanSucceed)
{
    struct Case {
        const char* key;
        const char* storedLine;
        std::function<void(AppSettings&)> write;
        // Whether the settings give the stored value (true) or the written one (false).
        std::function<bool(const AppSettings&)> isStored;
        // Not simply the opposite of `isStored`: a third value, such as a default put in after a
        // failure, would satisfy neither. The stored and written values therefore differ in each
        // row, as with 0.85 and 0.4 for the threshold.
        std::function<bool(const AppSettings&)> isWritten;
    };
    const Case cases[] = {
        { "paused", "paused=true", [](AppSettings& s) { s.setPaused(false); },
            [](const AppSettings& s) { return s.paused(); }, [](const AppSettings& s) { return !s.paused(); } },
        { "autoThreshold", "autoThreshold=0.85", [](AppSettings& s) { s.setAutoThreshold(0.4); },
            [](const AppSettings& s) { return s.autoThreshold() == 0.85; },
            [](const AppSettings& s) { return s.autoThreshold() == 0.4; } },
        { "template", "template={title}", [](AppSettings& s) { s.setTemplatePattern("{kind} {title}"); },
            [](const AppSettings& s) { return s.templatePattern() == "{title}"; },
            [](const AppSettings& s) { return s.templatePattern() == "{kind} {title}"; } },
        // Absent from the file: the default stays, and nothing is left for a later write to carry.
        { "settingsTab", "", [](AppSettings& s) { s.setSettingsTab("general"); },
            [](const AppSettings& s) { return s.settingsTab() == "folders"; },
            [](const AppSettings& s) { return s.settingsTab() == "general"; } },
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // For the "settingsTab" row the stored line is empty, so the file has only its section
        // header and the stored value is the default.
        const auto file = handWritten("case" + std::to_string(row++), std::string(c.storedLine) + "\n");
        std::ifstream original(file);
        // The text is kept because the file is deleted below and must come back with exactly this
        // content.
        const std::string text { std::istreambuf_iterator<char>(original), {} };
        // Must be made while the file is still in place, since it has to hold the stored value
        // when the write fails.
        AppSettings settings(file);

        std::filesystem::remove(file);
        // A folder in the file's place makes the write fail for any user, whereas permission bits
        // would not stop root.
        std::filesystem::create_directory(file);
        EXPECT_THROW(c.write(settings), SettingsError);
        EXPECT_TRUE(c.isStored(settings)) << "the control would show a value that was never stored";
        // Another reader of this file in the process must not take the lost value for stored.
        EXPECT_FALSE(c.isWritten(AppSettings(file)));

        // The folder is writable again: a write succeeds, and brings nothing lost along.
        std::filesystem::remove(file);
        std::ofstream(file) << text;
        // A second object writes a different key between the failed write and its repetition. The
        // two checks that follow it look for opposite faults: the lost value riding along with
        // this write, and `settings` later overwriting this key with its older view of the file.
        AppSettings other(file);
        other.setNotifyAutomatic(false);
        EXPECT_TRUE(c.isStored(AppSettings(file)));
        // The same write that failed above, through the same object, which must still be usable
        // after the exception.
        c.write(settings);
        EXPECT_TRUE(c.isWritten(settings));
        // The copy lies in the case's own folder, so the name is free each time; copy_file throws
        // if its target exists.
        const auto copy = file.parent_path() / "copy.ini";
        std::filesystem::copy_file(file, copy);
        EXPECT_TRUE(c.isWritten(AppSettings(copy))) << "not on the disk";
        EXPECT_FALSE(AppSettings(copy).notifyAutomatic()) << "the other writer's value was lost";
    }
}

TEST_F(AppSettingsTest, SettingsAreReadOnceWhenMade)
{
    const auto file = handWritten("once", "paused=true\nautoThreshold=0.7\ntemplate={title}\n");
    AppSettings settings(file);
    // The whole folder goes, so the getters can answer only from what was read at construction.
    // `genericOnly` was not in the file and still gives its default.
    std::filesystem::remove_all(file.parent_path());
    EXPECT_TRUE(settings.paused());
    EXPECT_EQ(settings.autoThreshold(), 0.7);
    EXPECT_EQ(settings.templatePattern(), "{title}");
    EXPECT_TRUE(settings.genericOnly());

    // A move keeps what was read and goes on writing to the same file.
    AppSettings moved(std::move(settings));
    EXPECT_TRUE(moved.paused());
    // The folder no longer exists, so this write has to create it again before it can store
    // anything.
    moved.setOnboarded(true);
    EXPECT_TRUE(AppSettings(file).onboarded());
}

TEST_F(AppSettingsTest, AWriteToAFileWithAnUnreadableLineIsStored)
{
    // A hand edit Qt reads only in part: the write still reaches the disk, so it is no failure.
    const auto file = handWritten("broken", "paused=true\n[unclosed\nzz=3\n");
    AppSettings settings(file);
    // QSettings can report a format error for a file it read only in part. An error status after
    // the write is therefore no proof that the write failed, and treating it as one would throw
    // here although the value was stored.
    EXPECT_NO_THROW(settings.setAutoThreshold(0.7));
    const auto copy = home / "broken-copy.ini";
    std::filesystem::copy_file(file, copy);
    EXPECT_EQ(AppSettings(copy).autoThreshold(), 0.7);
    // The line ahead of the broken one must survive the rewrite of the file.
    EXPECT_TRUE(AppSettings(copy).paused());
}

TEST_F(AppSettingsTest, FailuresAreDescribedInFrenchWithoutThePath)
{
    struct Case {
        SettingsError error;
        const char* description;
    };
    // The descriptions are compared whole, so neither a path nor the system's error text can slip
    // into them.
    const Case cases[] = {
        { SettingsError::folderNotCreatable(ENOTDIR), "le dossier des réglages ne peut pas être créé." },
        { SettingsError::fileNotWritable(), "le fichier des réglages ne peut pas être écrit." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.what());
        EXPECT_EQ(c.error.description(), c.description);
    }
    // The system's text for the error number is in `what()`, while `description()` leaves it out.
    EXPECT_NE(std::string(SettingsError::folderNotCreatable(ENOTDIR).what()).find("Not a directory"), std::string::npos);
    // Equality includes the error number, so two failures of the same case differ when the
    // system's reason does. A comparison that should ignore the reason has to use `errorCase()`.
    EXPECT_NE(SettingsError::folderNotCreatable(ENOTDIR), SettingsError::folderNotCreatable(EACCES));
}

TEST_F(AppSettingsTest, StandardFileFollowsTheBaseDirectoryRules)
{
    struct Case {
        const char* label;
        std::optional<std::string> configHome;
        std::filesystem::path expected;
    };
    // This folder is never created: only the computed path is compared.
    const auto userHome = home / "user";
    // A relative value is treated like an unset or empty one, as the base directory rules ask:
    // "config" gives the path under HOME's .config and not one under the current folder.
    const Case cases[] = {
        { "absolute", (home / "elsewhere").string(), home / "elsewhere" / "lumaro" / "lumaro.ini" },
        { "unset", std::nullopt, userHome / ".config" / "lumaro" / "lumaro.ini" },
        { "empty", "", userHome / ".config" / "lumaro" / "lumaro.ini" },
        { "relative", "config", userHome / ".config" / "lumaro" / "lumaro.ini" },
    };
    // Set for all rows, since three of the four expected paths are built from HOME.
    const ScopedEnvironment homeVariable("HOME", userHome.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Replaces the fixture's value for this row alone; the guard is destroyed at the end of
        // each pass.
        const ScopedEnvironment variable("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(AppSettings::standardFile(), c.expected);
    }
}

} // namespace
} // namespace lumaro

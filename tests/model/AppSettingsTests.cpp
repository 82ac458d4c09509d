#include "model/AppSettings.h"

#include "appsupport/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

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
    TemporaryFolder home;
    ScopedEnvironment configHome { "XDG_CONFIG_HOME", (home / "config").string() };

    [[nodiscard]] std::filesystem::path standardFile() const { return home / "config" / "lumaro" / "lumaro.ini"; }

    // The keys the file really holds, as Qt reads it from the disk.
    [[nodiscard]] static QStringList storedKeys(const std::filesystem::path& file)
    {
        return QSettings(QString::fromStdString(file.string()), QSettings::IniFormat).allKeys();
    }

    // A file as the user would edit it by hand.
    [[nodiscard]] std::filesystem::path handWritten(const std::string& name, const std::string& lines) const
    {
        const auto file = home / name / "lumaro.ini";
        std::filesystem::create_directories(file.parent_path());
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
    EXPECT_EQ(storedKeys(standardFile()), (QStringList { "onboarded", "paused" }));
}

TEST_F(AppSettingsTest, StoredValuesOverrideDefaults)
{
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
    settings.setTemplatePattern("{kind} - {title}, {date}");
    settings.setGenericOnly(false);
    settings.setAutoThreshold(0.75);
    settings.setNotifyAutomatic(false);
    settings.setSettingsTab("naming");
    settings.setModelEndpoint("http://127.0.0.2:9000/v1");
    settings.setModelName("mistral");

    std::ifstream stream(standardFile());
    const std::string text { std::istreambuf_iterator<char>(stream), {} };
    EXPECT_NE(text.find("autoThreshold=0.75\n"), std::string::npos) << text;
    EXPECT_NE(text.find("genericOnly=false\n"), std::string::npos) << text;

    // A fresh reader of a copy sees only what is on the disk, not Qt's cache of this file.
    const auto copy = home / "copy.ini";
    std::filesystem::copy_file(standardFile(), copy);
    const AppSettings reread(copy);
    EXPECT_EQ(reread.templatePattern(), "{kind} - {title}, {date}");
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
        std::function<bool(const AppSettings&)> readsDefault;
    };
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
    EXPECT_FALSE(std::filesystem::exists(standardFile()));
    EXPECT_EQ(settings.autoThreshold(), 0.6);
    EXPECT_EQ(settings.settingsTab(), "folders");
}

TEST_F(AppSettingsTest, WriteThatCannotReachTheDiskThrows)
{
    // The file's place is taken by a folder.
    std::filesystem::create_directories(standardFile());
    AppSettings blocked;
    EXPECT_THROW(blocked.setPaused(true), SettingsError);

    // The settings folder's place is taken by a file.
    std::ofstream(home / "plain") << "x";
    AppSettings noFolder(home / "plain" / "lumaro.ini");
    EXPECT_THROW(noFolder.setOnboarded(true), SettingsError);
}

TEST_F(AppSettingsTest, StandardFileFollowsTheBaseDirectoryRules)
{
    struct Case {
        const char* label;
        std::optional<std::string> configHome;
        std::filesystem::path expected;
    };
    const auto userHome = home / "user";
    const Case cases[] = {
        { "absolute", (home / "elsewhere").string(), home / "elsewhere" / "lumaro" / "lumaro.ini" },
        { "unset", std::nullopt, userHome / ".config" / "lumaro" / "lumaro.ini" },
        { "empty", "", userHome / ".config" / "lumaro" / "lumaro.ini" },
        { "relative", "config", userHome / ".config" / "lumaro" / "lumaro.ini" },
    };
    const ScopedEnvironment homeVariable("HOME", userHome.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ScopedEnvironment variable("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(AppSettings::standardFile(), c.expected);
    }
}

} // namespace
} // namespace lumaro

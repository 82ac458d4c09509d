// The application started as a child process on a store file that is not a database: it
// ends before showing anything, with status 1 and the store's error after "Base de données : ".
#include "support/TemporaryFolder.h"

#include <QProcess>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fstream>

namespace lumaro::testing {
namespace {

// Runs the real program in a temporary home prepared with a broken store, then judges it from
// outside by its exit, its standard error and the absence of a settings file.
TEST(StartupFailureTest, AStoreThatIsNotADatabaseEndsTheProcessWithItsError)
{
    TemporaryFolder home;
    std::filesystem::create_directories(home / "data" / "lumaro");
    // The content matters: SQLite takes an empty file for a new database.
    std::ofstream(home / "data" / "lumaro" / "lumaro.sqlite") << std::string(4096, 'x');

    QProcess lumaro;
    // Starts from the surrounding environment and replaces only the home and XDG directories,
    // keeping variables such as the display.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((home / "data").string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / "config").string()));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString((home / "state").string()));
    lumaro.setProcessEnvironment(environment);
    lumaro.start(QStringLiteral(LUMARO_APPLICATION), {});
    ASSERT_TRUE(lumaro.waitForFinished(120000)) << "the application did not end";
    EXPECT_EQ(lumaro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lumaro.exitCode(), 1);
    const QString standardError = QString::fromUtf8(lumaro.readAllStandardError());
    EXPECT_TRUE(standardError.contains(QStringLiteral("Base de données : "))) << standardError.toStdString();
    const auto line = standardError.mid(standardError.indexOf(QStringLiteral("Base de données : ")));
    // Trimming takes the space off a bare prefix, leaving 17 characters against 18, so only a
    // message after it can pass.
    EXPECT_GT(line.trimmed().size(), QStringLiteral("Base de données : ").size()) << "the error follows";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString((home / "config" / "lumaro" / "lumaro.ini").string())));
}

} // namespace
} // namespace lumaro::testing

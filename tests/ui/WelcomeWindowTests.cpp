// The welcome window on a real coordinator: the user's own desktop and download folders as
// their desktop names them, the line of watched folders, "Terminer" and Return recording
// that the welcome is done, and its fixed texts.
#include "ui/WindowFixture.h"

#include "appsupport/ScriptedFolderPicker.h"
#include "ui/WelcomeWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <fstream>

namespace lumaro::testing {
namespace {

class WelcomeWindowTest : public WindowFixture {
protected:
    ui::WelcomeWindow& open()
    {
        window = std::make_unique<ui::WelcomeWindow>(coordinator.model());
        window->show();
        return *window;
    }
    std::unique_ptr<ui::WelcomeWindow> window;
};

TEST_F(WelcomeWindowTest, HomeFoldersAreTheUsersOwnAsTheirDesktopNamesThem)
{
    const std::filesystem::path home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configHome, nullptr);
    std::filesystem::create_directories(configHome);
    const std::filesystem::path dirs = std::filesystem::path(configHome) / "user-dirs.dirs";
    std::ofstream(dirs) << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n";
    EXPECT_EQ(ui::WelcomeWindow::homeFolder(QStandardPaths::DesktopLocation), home / "Bureau");
    EXPECT_EQ(ui::WelcomeWindow::homeFolder(QStandardPaths::DownloadLocation), home / "Téléchargements");
    std::filesystem::remove(dirs);
    // Without the user's file, the desktop's standard names.
    EXPECT_EQ(ui::WelcomeWindow::homeFolder(QStandardPaths::DesktopLocation), home / "Desktop");
}

TEST_F(WelcomeWindowTest, FolderButtonsOpenThePanelOnTheUsersFoldersAndAddWhatIsConfirmed)
{
    const std::filesystem::path home = std::getenv("HOME");
    const std::filesystem::path dirs
        = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "user-dirs.dirs";
    std::filesystem::create_directories(dirs.parent_path());
    std::ofstream(dirs) << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n";
    const std::filesystem::path downloads = coordinator.root() / "Téléchargements";
    std::filesystem::create_directories(downloads);
    ScriptedFolderPicker picker;
    coordinator.model().setFolderPicker(&picker);
    picker.answer(std::nullopt);
    picker.answer(downloads);
    ui::WelcomeWindow& shownWindow = open();

    QTest::mouseClick(child<QPushButton>(shownWindow, "desktopButton"), Qt::LeftButton);
    EXPECT_TRUE(coordinator.model().folders().folders().empty()) << "a cancelled panel adds nothing";
    EXPECT_FALSE(shown(child(shownWindow, "watchedFolders")));

    QTest::mouseClick(child<QPushButton>(shownWindow, "downloadsButton"), Qt::LeftButton);
    const std::vector<std::optional<std::filesystem::path>> openedAt { home / "Bureau",
        home / "Téléchargements" };
    EXPECT_EQ(picker.openedAt(), openedAt);
    ASSERT_EQ(coordinator.model().folders().folders().size(), 1u);
    EXPECT_EQ(
        child<QLabel>(shownWindow, "watchedFolders")->text(), QStringLiteral("Surveillés : Téléchargements"));
    coordinator.model().setFolderPicker(nullptr);
    std::filesystem::remove(dirs);
}

TEST_F(WelcomeWindowTest, WatchedFoldersLineListsEveryFolderInTheLocalesListForm)
{
    struct Case {
        std::vector<std::string> folders;
        const char* expected;
    };
    const Case cases[] = {
        { {}, nullptr },
        { { "Téléchargements" }, "Surveillés : Téléchargements" },
        { { "Bureau", "Documents", "Téléchargements" }, "Surveillés : Bureau, Documents et Téléchargements" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "no folder");
        Coordinator fresh;
        for (const auto& name : c.folders)
            fresh.addFolder(name);
        ui::WelcomeWindow shownWindow(fresh.model());
        shownWindow.show();
        auto* line = child<QLabel>(shownWindow, "watchedFolders");
        EXPECT_EQ(shown(line), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(line->text().toStdString(), c.expected);
        }
        EXPECT_EQ(shownWindow.width(), ui::WelcomeWindow::fixedWidth);
    }
}

TEST_F(WelcomeWindowTest, TerminerAndReturnRecordTheWelcomeAndCloseTheWindow)
{
    for (const bool byReturn : { false, true }) {
        SCOPED_TRACE(byReturn ? "Return" : "Terminer");
        coordinator.model().setOnboarded(false);
        ui::WelcomeWindow& shownWindow = open();
        shownWindow.activateWindow();
        QApplication::setActiveWindow(&shownWindow);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shownWindow));
        if (byReturn)
            QTest::keyClick(&shownWindow, Qt::Key_Return);
        else
            QTest::mouseClick(child<QPushButton>(shownWindow, "finishButton"), Qt::LeftButton);
        EXPECT_TRUE(coordinator.model().onboarded());
        EXPECT_TRUE(coordinator.settings().onboarded()) << "not in the settings file";
        EXPECT_FALSE(shownWindow.isVisible());
    }
}

TEST_F(WelcomeWindowTest, ClosingOtherwiseLeavesTheWelcomeToCome)
{
    ui::WelcomeWindow& shownWindow = open();
    shownWindow.close();
    EXPECT_FALSE(coordinator.model().onboarded());
}

TEST_F(WelcomeWindowTest, ExamplesAndFeaturesReadAsWritten)
{
    ui::WelcomeWindow& shownWindow = open();
    std::vector<std::string> before;
    for (const QLabel* label : shownWindow.findChildren<QLabel*>(QStringLiteral("exampleBefore"))) {
        before.push_back(label->text().toStdString());
        EXPECT_TRUE(label->font().strikeOut()) << label->text().toStdString();
    }
    EXPECT_EQ(before,
        (std::vector<std::string> {
            "Capture d'écran 2026-10-27 à 09.41.12.png", "IMG_4521.jpeg", "document(3).pdf" }));
    std::vector<std::string> after;
    for (const QLabel* label : shownWindow.findChildren<QLabel*>(QStringLiteral("exampleAfter")))
        after.push_back(label->text().toStdString());
    EXPECT_EQ(after,
        (std::vector<std::string> { "2026-10-27 Réglages réseau Wi-Fi.png",
            "2026-10-26 Ticket restaurant Le Comptoir.jpeg", "2026-10-25 Facture EDF octobre 2026.pdf" }));
    const auto features = shownWindow.findChildren<QLabel*>(QStringLiteral("feature"));
    ASSERT_EQ(features.size(), 4);
    EXPECT_EQ(features[2]->text(), QStringLiteral("Tout se passe sur cet ordinateur : aucun accès réseau."));
    const auto* icon = child<QLabel>(shownWindow, "applicationIcon");
    EXPECT_EQ(icon->size(), QSize(64, 64));
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(shownWindow.windowTitle(), QStringLiteral("Bienvenue dans Lumaro"));
}

} // namespace
} // namespace lumaro::testing

// The welcome window on a real coordinator: the user's own desktop and download folders as
// their desktop names them, the line of watched folders, "Terminer" and Return recording
// that the welcome is done, and its fixed texts.
#include "ui/WindowFixture.h"

#include "appsupport/ScriptedFolderPicker.h"
#include "ui/Contrast.h"
#include "ui/WelcomeWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <utility>

namespace lumaro::testing {
namespace {

// Drives the window through its named child widgets, then checks what reached the model, the
// settings and the widgets themselves. Tests that depend on the home folders write a
// user-dirs.dirs file before asking for them and remove it at the end, so that no later lookup
// finds it. A folder picker or an application palette set by a test is likewise taken back at its
// end, since both are kept outside the test body. Tests that use open() share one window slot, and
// each call replaces the window before it.
class WelcomeWindowTest : public WindowFixture {
protected:
    // The new window is built before the assignment destroys the old one, so the two exist
    // together for a moment. References and child pointers taken from an earlier call dangle
    // afterwards.
    ui::WelcomeWindow& open()
    {
        window = std::make_unique<ui::WelcomeWindow>(coordinator.model());
        window->show();
        return *window;
    }
    // Declared in the derived class, so it is destroyed before the fixture's coordinator, whose
    // model the window was given.
    std::unique_ptr<ui::WelcomeWindow> window;
};

TEST_F(WelcomeWindowTest, HomeFoldersAreTheUsersOwnAsTheirDesktopNamesThem)
{
    const std::filesystem::path home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // Stops here when the variable is unset, because building a path from a null pointer is
    // undefined.
    ASSERT_NE(configHome, nullptr);
    std::filesystem::create_directories(configHome);
    const std::filesystem::path dirs = std::filesystem::path(configHome) / "user-dirs.dirs";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // lookups below read the file. $HOME is written literally and left for the reader of the file
    // to expand.
    std::ofstream(dirs) << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n";
    EXPECT_EQ(ui::WelcomeWindow::homeFolder(QStandardPaths::DesktopLocation), home / "Bureau");
    EXPECT_EQ(ui::WelcomeWindow::homeFolder(QStandardPaths::DownloadLocation), home / "Téléchargements");
    // The next lookup must go back to the disk; a remembered "Bureau" would fail the last check.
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
    // The model gets the address of a local object and outlives this body, hence the reset to
    // nullptr at the end.
    coordinator.model().setFolderPicker(&picker);
    // Answers are used in click order: the desktop click gets nullopt, a cancelled panel, and the
    // downloads click gets the folder.
    picker.answer(std::nullopt);
    picker.answer(downloads);
    ui::WelcomeWindow& shownWindow = open();

    QTest::mouseClick(child<QPushButton>(shownWindow, "desktopButton"), Qt::LeftButton);
    EXPECT_TRUE(coordinator.model().folders().folders().empty()) << "a cancelled panel adds nothing";
    EXPECT_FALSE(shown(child(shownWindow, "watchedFolders")));

    QTest::mouseClick(child<QPushButton>(shownWindow, "downloadsButton"), Qt::LeftButton);
    // Two clicks give two entries: the cancelled panel counts too, since it was opened on its
    // folder before the answer came.
    const std::vector<std::optional<std::filesystem::path>> openedAt { home / "Bureau",
        home / "Téléchargements" };
    EXPECT_EQ(picker.openedAt(), openedAt);
    ASSERT_EQ(coordinator.model().folders().folders().size(), 1u);
    EXPECT_EQ(
        child<QLabel>(shownWindow, "watchedFolders")->text(), QStringLiteral("Surveillés : Téléchargements"));
    coordinator.model().setFolderPicker(nullptr);
    std::filesystem::remove(dirs);
}

TEST_F(WelcomeWindowTest, AFolderButtonShowsACheckMarkOnceItsFolderIsWatched)
{
    const std::filesystem::path dirs = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "user-dirs.dirs";
    std::filesystem::create_directories(dirs.parent_path());
    std::ofstream(dirs) << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n";
    // The answer comes from the same lookup as the button's own folder, with user-dirs.dirs
    // already in place; the button is marked for that folder, not for just any addition.
    const std::filesystem::path downloads = ui::WelcomeWindow::homeFolder(QStandardPaths::DownloadLocation);
    std::filesystem::create_directories(downloads);
    ScriptedFolderPicker picker;
    coordinator.model().setFolderPicker(&picker);
    picker.answer(downloads);
    ui::WelcomeWindow& shownWindow = open();
    auto* desktop = child<QPushButton>(shownWindow, "desktopButton");
    auto* downloadsButton = child<QPushButton>(shownWindow, "downloadsButton");
    EXPECT_TRUE(downloadsButton->icon().isNull());

    QTest::mouseClick(downloadsButton, Qt::LeftButton);
    ASSERT_EQ(coordinator.model().folders().folders().size(), 1u);
    EXPECT_TRUE(downloadsButton->property("watched").toBool());
    EXPECT_FALSE(downloadsButton->icon().isNull());
    EXPECT_TRUE(downloadsButton->isEnabled()) << "another folder may still be chosen";
    // Only the button whose folder was added changes, so the mark does not simply mean that
    // something is watched.
    EXPECT_FALSE(desktop->property("watched").toBool());
    EXPECT_TRUE(desktop->icon().isNull());
    // The line of watched folders stands just above the buttons, not below them as a footnote.
    const QWidget* line = child(shownWindow, "watchedFoldersLine");
    EXPECT_TRUE(shown(line));
    // Both points are mapped to window coordinates, where y grows downwards: the line's bottom
    // edge may touch the button's top edge but not pass it.
    EXPECT_LE(line->mapTo(&shownWindow, QPoint(0, line->height())).y(), desktop->mapTo(&shownWindow, QPoint()).y());

    // A new window sees the watched folder from the start.
    ui::WelcomeWindow& again = open();
    // Only the new window's widgets may be used from here on; open() has destroyed those fetched
    // above.
    EXPECT_TRUE(child<QPushButton>(again, "downloadsButton")->property("watched").toBool());
    coordinator.model().setFolderPicker(nullptr);
    std::filesystem::remove(dirs);
}

TEST_F(WelcomeWindowTest, StruckNamesReadOnTheirCardInALightAndADarkPalette)
{
    QPalette dark(QColor(0x35, 0x35, 0x35));
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(role, Qt::white);
    // Alpha 128 of 255 is about half opaque: white over a channel of 53 comes out near 154, not
    // 255. Measuring the unblended colour would overstate the contrast.
    dark.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 128));
    // Taken before the loop changes the application's palette, as it is both the light case and
    // the value put back at the end.
    const QPalette light = QApplication::palette();
    for (const auto& [name, palette] : { std::pair { "light", light }, std::pair { "dark", dark } }) {
        SCOPED_TRACE(name);
        // Set before open(), so the window is built under the palette being tested.
        QApplication::setPalette(palette);
        ui::WelcomeWindow& shownWindow = open();
        auto* card = child(shownWindow, "examples");
        // The card as drawn in the window, in its inset where no text is.
        const QColor ground
            = shownWindow.grab().toImage().pixelColor(card->mapTo(&shownWindow, QPoint(card->width() / 2, 4)));
        // Also guards the sample itself: a pixel that missed the card would show the plain window
        // colour.
        EXPECT_NE(ground, palette.color(QPalette::Window)) << "the card is tinted";
        for (const QLabel* label : shownWindow.findChildren<QLabel*>(QStringLiteral("exampleBefore"))) {
            // As painted: a colour with alpha is blended into the card.
            const QColor text = ui::Contrast::over(label->palette().color(QPalette::WindowText), ground);
            EXPECT_GE(ui::Contrast::ratio(text, ground), ui::Contrast::textMinimum)
                << text.name().toStdString() << " on " << ground.name().toStdString();
        }
    }
    QApplication::setPalette(light);
}

TEST_F(WelcomeWindowTest, WatchedFoldersLineListsEveryFolderInTheLocalesListForm)
{
    // A null expected means that the line must be hidden, which differs from being shown with an
    // empty text.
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
        // A new coordinator for each case keeps folders from adding up from one case to the next.
        // It is declared before the window, so it is destroyed after it.
        Coordinator fresh;
        for (const auto& name : c.folders)
            fresh.addFolder(name);
        ui::WelcomeWindow shownWindow(fresh.model());
        shownWindow.show();
        auto* line = child<QLabel>(shownWindow, "watchedFolders");
        EXPECT_EQ(shown(line), c.expected != nullptr);
        // The text is compared only when one is expected, as a std::string cannot be compared with
        // a null pointer.
        if (c.expected) {
            EXPECT_EQ(line->text().toStdString(), c.expected);
        }
        // Checked in each case, so a longer list must not widen the window.
        EXPECT_EQ(shownWindow.width(), ui::WelcomeWindow::fixedWidth);
    }
}

TEST_F(WelcomeWindowTest, TerminerAndReturnRecordTheWelcomeAndCloseTheWindow)
{
    for (const bool byReturn : { false, true }) {
        SCOPED_TRACE(byReturn ? "Return" : "Terminer");
        // The first round leaves the welcome recorded in the shared coordinator; without this
        // reset the Return round would pass even if the key did nothing.
        coordinator.model().setOnboarded(false);
        ui::WelcomeWindow& shownWindow = open();
        shownWindow.activateWindow();
        QApplication::setActiveWindow(&shownWindow);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shownWindow));
        // Return goes to the window itself, not to the button, so the window has to act on it
        // wherever the focus is.
        if (byReturn)
            QTest::keyClick(&shownWindow, Qt::Key_Return);
        else
            QTest::mouseClick(child<QPushButton>(shownWindow, "finishButton"), Qt::LeftButton);
        EXPECT_TRUE(coordinator.model().onboarded());
        // Read from the settings as well, since the model alone could hold a value that was not
        // stored.
        EXPECT_TRUE(coordinator.settings().onboarded()) << "not in the settings file";
        EXPECT_FALSE(shownWindow.isVisible());
    }
}

TEST_F(WelcomeWindowTest, ClosingOtherwiseLeavesTheWelcomeToCome)
{
    // Nothing here sets the flag, so the test relies on a new coordinator starting without it.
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
    // Whole vectors are compared, so a missing, extra or reordered example fails too.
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
    // Must stop the test on a mismatch, because features[2] is read next.
    ASSERT_EQ(features.size(), 4);
    EXPECT_EQ(features[2]->text(), QStringLiteral("Tout se passe sur cet ordinateur : aucun accès réseau."));
    const auto* icon = child<QLabel>(shownWindow, "applicationIcon");
    EXPECT_EQ(icon->size(), QSize(64, 64));
    // A label can have the right size with no picture in it, so the pixmap is checked apart.
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(shownWindow.windowTitle(), QStringLiteral("Bienvenue dans Lumaro"));
}

} // namespace
} // namespace lumaro::testing

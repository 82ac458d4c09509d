// Every window control that writes a setting, driven while the settings file cannot be
// written: the process goes on, the banner says in French that the setting was not stored
// (never an English text or a path), and the control shows the stored value again.
//
// The file's place is taken by a folder, which no user, root included, can write a file
// over; permissions would not stop a test run as root.
#include "ui/SettingsFixture.h"

#include "ui/ErrorBanner.h"
#include "ui/FoldersSettings.h"
#include "ui/MenuWindow.h"
#include "ui/WelcomeWindow.h"

#include "text/NumberFormats.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>

#include <functional>

namespace lumaro::testing {
namespace {

const std::string notStored
    = "Réglages non enregistrés : le fichier des réglages ne peut pas être écrit.";

class UnwritableSettingsTest : public SettingsFixture {
protected:
    // From now on no write of the settings file reaches the disk; the coordinator keeps what
    // it read.
    void blockSettings()
    {
        const std::filesystem::path file = coordinator.settings().file();
        std::filesystem::remove(file);
        std::filesystem::create_directory(file);
    }
    // The failure as the user reads it: in the coordinator and in a menu window's banner.
    void expectReported()
    {
        EXPECT_EQ(coordinator.model().lastError(), notStored);
        LiveRecords records(coordinator.context());
        ui::MenuWindow menu(coordinator.model(), records);
        EXPECT_TRUE(shown(child(menu, "errorBanner")));
        EXPECT_EQ(child<ui::ErrorBanner>(menu, "errorBanner")->text().toStdString(), notStored);
        coordinator.model().clearLastError();
    }
    // Types text into a field and submits it with Return.
    void submit(const char* objectName, const char* text)
    {
        auto* field = child<QLineEdit>(*window, objectName);
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(text));
        QTest::keyClick(field, Qt::Key_Return);
    }
};

TEST_F(UnwritableSettingsTest, ThePauseSwitchStaysOffAndTheWatchersGoOn)
{
    const auto watched = coordinator.addOnlyFolderAndWaitForItsWatcher("Bureau");
    ASSERT_TRUE(watched);
    blockSettings();
    LiveRecords records(coordinator.context());
    ui::MenuWindow menu(coordinator.model(), records);
    auto* pause = child<QCheckBox>(menu, "pauseSwitch");

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_FALSE(pause->isChecked());
    EXPECT_FALSE(coordinator.model().paused());
    EXPECT_TRUE(coordinator.model().isWatching(watched->id()));
    EXPECT_EQ(child<ui::ErrorBanner>(menu, "errorBanner")->text().toStdString(), notStored);
    expectReported();
}

TEST_F(UnwritableSettingsTest, TerminerClosesTheWelcomeWhichComesBackAtTheNextStart)
{
    blockSettings();
    ui::WelcomeWindow welcome(coordinator.model());
    welcome.show();
    QTest::mouseClick(child<QPushButton>(welcome, "finishButton"), Qt::LeftButton);
    EXPECT_FALSE(welcome.isVisible());
    EXPECT_FALSE(coordinator.model().onboarded());
    expectReported();
}

TEST_F(UnwritableSettingsTest, EachSettingsControlShowsTheStoredValueAgain)
{
    struct Case {
        const char* control;
        const char* tab;
        std::function<void()> act;
        std::function<void()> expectStored;
    };
    const Case cases[] = {
        { "threshold slider", "folders",
            [this] { QTest::keyClick(child<QSlider>(*window, "threshold"), Qt::Key_End); },
            [this] {
                EXPECT_DOUBLE_EQ(
                    ui::FoldersSettings::threshold(child<QSlider>(*window, "threshold")->value()), 0.6);
                EXPECT_EQ(child<QLabel>(*window, "thresholdValue")->text().toStdString(),
                    text::formatPercent(0.6));
                EXPECT_DOUBLE_EQ(coordinator.model().autoThreshold(), 0.6);
            } },
        { "generic names switch", "naming", [this] { toggle(child<QCheckBox>(*window, "genericOnly")); },
            [this] {
                EXPECT_TRUE(child<QCheckBox>(*window, "genericOnly")->isChecked());
                EXPECT_TRUE(coordinator.model().genericOnly());
            } },
        { "notifications switch", "general",
            [this] { toggle(child<QCheckBox>(*window, "notifyAutomatic")); },
            [this] {
                EXPECT_TRUE(child<QCheckBox>(*window, "notifyAutomatic")->isChecked());
                EXPECT_TRUE(coordinator.model().notifyAutomatic());
            } },
        { "model address", "general", [this] { submit("modelEndpoint", "http://127.0.0.1:8080/v1"); },
            [this] {
                EXPECT_EQ(child<QLineEdit>(*window, "modelEndpoint")->text(),
                    QStringLiteral("http://127.0.0.1:9/v1"));
                EXPECT_EQ(coordinator.model().modelEndpoint(), "http://127.0.0.1:9/v1");
            } },
        { "model name", "general", [this] { submit("modelName", "mistral"); },
            [this] {
                EXPECT_EQ(child<QLineEdit>(*window, "modelName")->text(), QString());
                EXPECT_EQ(coordinator.model().modelName(), "");
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        coordinator.model().setSettingsTab(c.tab);
        open();
        blockSettings();
        c.act();
        c.expectStored();
        expectReported();
        // Writable again for the next case's tab.
        window.reset();
        std::filesystem::remove(coordinator.settings().file());
    }
}

TEST_F(UnwritableSettingsTest, ATabThatCannotBeStoredIsShownAndTheNextWindowOpensOnTheStoredOne)
{
    open();
    blockSettings();
    QTabBar* bar = window->tabs().tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(window->tabs().currentIndex(), 2);
    expectReported();
    window->close();
    EXPECT_EQ(open().tabs().currentIndex(), 0);
}

TEST_F(UnwritableSettingsTest, ATemplateThatCannotBeStoredStaysInTheFieldUntilTheTabShowsAgain)
{
    coordinator.model().setSettingsTab("naming");
    open();
    blockSettings();
    auto* field = child<QLineEdit>(*window, "templateField");
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("{title}"));
    EXPECT_EQ(coordinator.model().templatePattern(), "{date:yyyy-MM-dd} {title}");
    expectReported();
    // Typing on: each valid state fails alike, and the window goes on.
    QTest::keyClicks(field, QStringLiteral(" x"));
    EXPECT_EQ(coordinator.model().lastError(), notStored);
    pickTab(0);
    pickTab(1);
    EXPECT_EQ(field->text(), QStringLiteral("{date:yyyy-MM-dd} {title}"));
}

} // namespace
} // namespace lumaro::testing

// The settings window and its folders tab on a real coordinator and store: the tabs and the
// stored tab, the folder rows and what their controls change, the analyse buttons while a
// batch exists, and the confidence slider.
#include "ui/SettingsFixture.h"

#include "appsupport/ScriptedFolderPicker.h"
#include "model/Batch.h"
#include "text/NumberFormats.h"
#include "ui/ElidedLabel.h"
#include "ui/FolderRow.h"
#include "ui/FoldersSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <fstream>

namespace lumaro::testing {
namespace {

// Each test drives the window that open() shows, finds its controls by object name and compares
// them with the coordinator's model and settings. Changes made in the coordinator travel the other
// way: the tests run the event loop, or wait, and then read the rows again. Rows and their
// controls are mostly looked up afresh after a change instead of being held across it. To tell
// what was saved from what is merely in memory, a test restarts the application and reads the
// record or the setting again.
class SettingsWindowTest : public SettingsFixture {
protected:
    [[nodiscard]] std::vector<ui::FolderRow*> rows() const
    {
        // The result of findChild() is used unchecked, so open() has to come before the first call
        // to rows().
        return window->findChild<ui::FoldersSettings*>("foldersSettings")->rows();
    }
    // A folder saved with that date of addition.
    std::shared_ptr<WatchedFolder> folderAdded(const std::string& name, int daysAgo)
    {
        auto folder = coordinator.addFolder(name);
        // A larger daysAgo gives an earlier date: 30 puts the folder 720 hours back, 0 puts it at
        // the present moment. The date is set after the folder is added, hence the save of its own
        // that follows.
        folder->setAddedAt(std::chrono::system_clock::now() - std::chrono::hours(24) * daysAgo);
        coordinator.context().save();
        return folder;
    }
    // Restarts first, so the record comes from the store and not from the object the test changed.
    // Gives nullptr when no folder has that id; callers assert on it before reading the record.
    // They copy the id beforehand and open the window again if they still need it.
    [[nodiscard]] std::shared_ptr<WatchedFolder> storedFolder(const Uuid& id)
    {
        restart();
        for (auto& folder : coordinator.model().folders().folders())
            if (folder->id() == id)
                return folder;
        return nullptr;
    }
};

TEST_F(SettingsWindowTest, HasTheThreeTabsInOrderAtTheFixedWidth)
{
    ui::SettingsWindow& shown = open();
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("Réglages"));
    // An assertion, because the indices 0, 1 and 2 read below, and passed to pickTab() in other
    // tests, mean something only with these three tabs.
    ASSERT_EQ(shown.tabs().count(), 3);
    EXPECT_EQ(shown.tabs().tabText(0), QStringLiteral("Dossiers"));
    EXPECT_EQ(shown.tabs().tabText(1), QStringLiteral("Nommage"));
    EXPECT_EQ(shown.tabs().tabText(2), QStringLiteral("Général"));
    EXPECT_EQ(shown.width(), 520);
}

TEST_F(SettingsWindowTest, OpensOnTheStoredTab)
{
    struct Case {
        const char* stored; // nothing: the setting is absent
        int expected;
    };
    // An absent setting and an unknown name both lead to the first tab, so "gone" expects 0 just
    // as nullptr does.
    const Case cases[] = { { nullptr, 0 }, { "folders", 0 }, { "naming", 1 }, { "general", 2 }, { "gone", 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // A hand-edited file may hold a tab that does not exist. The model server stays one
        // that nothing answers.
        std::ofstream file(coordinator.settings().file());
        // Opening the stream empties the file, so each case starts without the previous case's
        // tab, and the model server has to be written again every time.
        file << "[General]\nmodelEndpoint=http://127.0.0.1:9/v1\n";
        if (c.stored)
            file << "settingsTab=" << c.stored << "\n";
        // Closing writes out what the stream still buffers; without it the restart could read an
        // incomplete file.
        file.close();
        restart(); // the settings file is read when the application starts
        EXPECT_EQ(open().tabs().currentIndex(), c.expected);
    }
}

TEST_F(SettingsWindowTest, TheTabPickedIsWhereTheNextWindowOpens)
{
    open();
    QTabBar* bar = window->tabs().tabBar();
    // A real click on the second tab's centre, so the choice takes the path a user's would. The
    // setting is expected right after it, before the window closes.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(coordinator.settings().settingsTab(), "naming");
    window->close();
    EXPECT_EQ(open().tabs().currentIndex(), 1);
    pickTab(2);
    EXPECT_EQ(coordinator.settings().settingsTab(), "general");
}

TEST_F(SettingsWindowTest, TheWindowTakesTheHeightOfTheShownTab)
{
    coordinator.addFolder("Téléchargements");
    coordinator.addFolder("Bureau");
    open();
    const int folders = window->height();
    pickTab(2);
    const int general = window->height();
    pickTab(1);
    const int naming = window->height();
    EXPECT_NE(naming, general);
    pickTab(0);
    // Coming back to the first tab must give exactly its earlier height: the window shrinks as
    // well as grows, and nothing adds up over the changes of tab.
    EXPECT_EQ(window->height(), folders);
    EXPECT_EQ(window->width(), 520);

    // A folder added while the window is open makes it taller.
    coordinator.addFolder("Documents");
    // The new height arrives through the event loop, so this polls instead of comparing at once.
    QTRY_VERIFY(window->height() > folders);
    EXPECT_EQ(window->width(), 520);
}

TEST_F(SettingsWindowTest, WithoutAFolderTheListSaysSoAboveTheAddButton)
{
    open();
    EXPECT_TRUE(shown(child(*window, "noFolder")));
    EXPECT_EQ(child<QLabel>(*window, "noFolder")->text(), QStringLiteral("Aucun dossier."));
    EXPECT_TRUE(shown(child(*window, "addFolder")));
    EXPECT_EQ(child<QPushButton>(*window, "addFolder")->text(), QStringLiteral("Ajouter un dossier…"));
    EXPECT_TRUE(shown(child(*window, "threshold")));
    EXPECT_TRUE(rows().empty());

    coordinator.addFolder("Téléchargements");
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(child(*window, "noFolder")));
    EXPECT_EQ(rows().size(), 1U);
}

TEST_F(SettingsWindowTest, AddingAFolderGoesThroughThePanelAndItsRowShowsAtOnce)
{
    ScriptedFolderPicker picker;
    // The model is handed the address of a local object, which is why the last line of the test
    // takes it away again before the picker is destroyed.
    coordinator.model().setFolderPicker(&picker);
    const auto chosen = coordinator.root() / "Bureau";
    std::filesystem::create_directories(chosen);
    // Answers are used in the order given: the first click is cancelled and leaves 0 rows, the
    // second chooses the folder and leaves 1.
    picker.answer(std::nullopt);
    picker.answer(chosen);
    open();
    for (const std::size_t expected : { 0U, 1U }) {
        QTest::mouseClick(child<QPushButton>(*window, "addFolder"), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(rows().size(), expected);
    }
    // The cancelled opening counts too, and neither one was given a path.
    EXPECT_EQ(picker.openedAt(), (std::vector<std::optional<std::filesystem::path>> { std::nullopt, std::nullopt }));
    ASSERT_EQ(rows().size(), 1U);
    EXPECT_EQ(rows()[0]->folder()->path(), chosen.string());
    // The watcher starts in its own time, so the row is asked again until it shows it, for at most
    // 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows()[0]->showsWatching(); }, 30000));
    EXPECT_FALSE(shown(child(*window, "noFolder")));
    coordinator.model().setFolderPicker(nullptr);
}

TEST_F(SettingsWindowTest, RowsShowTheFoldersOldestFirstAndFollowTheStore)
{
    // The recent folder is added before the older one, so rows in order of insertion would fail
    // the checks below.
    const auto recent = folderAdded("Bureau", 1);
    const auto oldest = folderAdded("Téléchargements", 30);
    open();
    ASSERT_EQ(rows().size(), 2U);
    EXPECT_EQ(rows()[0]->folder()->id(), oldest->id());
    EXPECT_EQ(child<ui::ElidedLabel>(*rows()[0], "folderName")->text(), QStringLiteral("Téléchargements"));
    EXPECT_EQ(rows()[1]->folder()->id(), recent->id());

    const auto newest = folderAdded("Documents", 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(rows().size(), 3U);
    EXPECT_EQ(rows()[2]->folder()->id(), newest->id());
}

TEST_F(SettingsWindowTest, RemovingAFolderRemovesItsRowAtOnce)
{
    folderAdded("Téléchargements", 2);
    const auto kept = folderAdded("Bureau", 1);
    open();
    // The first row is the folder dated two days back, as the oldest comes first.
    QTest::mouseClick(child<QToolButton>(*rows()[0], "remove"), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(rows().size(), 1U);
    EXPECT_EQ(rows()[0]->folder()->id(), kept->id());
    // The folder must have left the model too, not only the window.
    EXPECT_EQ(coordinator.model().folders().folders().size(), 1U);
}

TEST_F(SettingsWindowTest, ControlsWithoutAVisibleLabelSayWhatTheyDoAndCutNamesShowTheWholePath)
{
    coordinator.addFolder("Bureau");
    const auto longPath = coordinator.addFolder(
        "Documents/Numérisations du scanner de l'agence de Villeurbanne/Factures des fournisseurs d'énergie 2026");
    open();
    ASSERT_EQ(rows().size(), 2U);
    for (ui::FolderRow* row : rows()) {
        const QString path = QString::fromStdString(row->folder()->path());
        SCOPED_TRACE(path.toStdString());
        auto* enabled = child<QCheckBox>(*row, "enabled");
        EXPECT_EQ(enabled->toolTip(), QStringLiteral("Surveillance activée"));
        EXPECT_EQ(enabled->accessibleName(), QStringLiteral("Surveillance activée"));
        EXPECT_FALSE(child<QToolButton>(*row, "remove")->toolTip().isEmpty());
        EXPECT_FALSE(child<QToolButton>(*row, "remove")->accessibleName().isEmpty());
        for (const char* line : { "folderName", "folderPath" })
            EXPECT_EQ(child<ui::ElidedLabel>(*row, line)->toolTip(), path) << line;
    }
    // The long one is cut in the window, so the tooltip is the only place it reads whole.
    auto* cut = child<ui::ElidedLabel>(*rows()[1], "folderPath");
    // Makes sure the second row is the long path before its text is judged.
    ASSERT_EQ(rows()[1]->folder()->id(), longPath->id());
    // U+2026 is the ellipsis left by the cut. shownText() is what is drawn, while text() keeps the
    // whole path.
    EXPECT_TRUE(cut->shownText().contains(QChar(0x2026))) << cut->shownText().toStdString();
    EXPECT_NE(cut->shownText(), cut->text());
}

TEST_F(SettingsWindowTest, TheModeIsStoredOnTheRecordAndSaved)
{
    const auto folder = coordinator.addFolder("Téléchargements");
    const Uuid id = folder->id();
    // Automatic comes first so that the second pass has a stored true to turn back to false; that
    // pass could not succeed without a save.
    for (const auto& [index, automatic] : { std::pair { 1, true }, std::pair { 0, false } }) {
        SCOPED_TRACE(automatic ? "Automatique" : "Proposer");
        open();
        auto* mode = child<QComboBox>(*rows()[0], "mode");
        EXPECT_EQ(mode->itemText(0), QStringLiteral("Proposer"));
        EXPECT_EQ(mode->itemText(1), QStringLiteral("Automatique"));
        mode->setCurrentIndex(index);
        // Qt sends activated() only for a user's choice, not for setCurrentIndex(), so the test
        // sends it itself.
        emit mode->activated(index);
        const auto stored = storedFolder(id);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->automatic(), automatic);
    }
}

TEST_F(SettingsWindowTest, AnEnabledFolderWithoutARunningWatcherShowsTheEyeCrossed)
{
    // Paused or failed to start: no watcher runs although the folder is on.
    coordinator.addFolder("Téléchargements");
    open();
    ASSERT_EQ(rows().size(), 1U);
    EXPECT_TRUE(child<QCheckBox>(*rows()[0], "enabled")->isChecked());
    EXPECT_FALSE(rows()[0]->showsWatching());
}

TEST_F(SettingsWindowTest, TheSwitchStoresTheFlagAndTheIndicatorFollowsTheWatcher)
{
    const auto folder = coordinator.addFolder("Téléchargements");
    const Uuid id = folder->id();
    open();
    auto* enabled = child<QCheckBox>(*rows()[0], "enabled");
    // The folder starts enabled: this turns it off, the next toggle turns it on again, and the
    // last one, after the wait, leaves it off for the check of the store.
    toggle(enabled);
    toggle(child<QCheckBox>(*rows()[0], "enabled"));
    // The row hears when the watcher's start completes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows()[0]->showsWatching(); }, 30000));
    toggle(child<QCheckBox>(*rows()[0], "enabled"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(child<QCheckBox>(*rows()[0], "enabled")->isChecked());
    EXPECT_FALSE(rows()[0]->showsWatching());
    const auto stored = storedFolder(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->enabled());
}

TEST_F(SettingsWindowTest, AnalyseButtonsAreOffWhileABatchExists)
{
    coordinator.addFolder("Téléchargements");
    coordinator.addFolder("Bureau");
    open();
    auto analyseEnabled = [this] {
        std::vector<bool> out;
        for (auto* row : rows())
            out.push_back(child<QToolButton>(*row, "analyse")->isEnabled());
        return out;
    };
    EXPECT_EQ(analyseEnabled(), (std::vector { true, true }));
    EXPECT_EQ(child<QToolButton>(*rows()[0], "analyse")->toolTip(), QStringLiteral("Analyser les fichiers existants…"));
    // The batch is put in place without analysing anything. It is for one folder, yet both buttons
    // must go off, and at once: no events are processed before the check.
    coordinator.model().seedBatch(std::make_shared<Batch>("Bureau", coordinator.root() / "Bureau", true));
    EXPECT_EQ(analyseEnabled(), (std::vector { false, false }));
    coordinator.model().closeBatch();
    EXPECT_EQ(analyseEnabled(), (std::vector { true, true }));
}

TEST_F(SettingsWindowTest, AnalyseStartsTheBatchThenOpensItsWindow)
{
    const auto folder = coordinator.addFolder("Téléchargements");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // analysis lists the folder.
    std::ofstream(coordinator.root() / "Téléchargements" / "Scan_0001.pdf") << "%PDF-1.4";
    open();
    QTest::mouseClick(child<QToolButton>(*rows()[0], "analyse"), Qt::LeftButton);
    // The folder is listed off the interface thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.model().batch() != nullptr; }));
    EXPECT_EQ(coordinator.model().batch()->folderName(), "Téléchargements");
    EXPECT_EQ(opened, QStringList { QStringLiteral("batch") });
    EXPECT_FALSE(child<QToolButton>(*rows()[0], "analyse")->isEnabled());
    coordinator.model().closeBatch();
}

TEST_F(SettingsWindowTest, TheSliderHoldsTwentiethsAndShowsTheLocalePercentage)
{
    open();
    auto* slider = child<QSlider>(*window, "threshold");
    auto* value = child<QLabel>(*window, "thresholdValue");
    EXPECT_EQ(value->text().toStdString(), text::formatPercent(0.6));
    EXPECT_NE(value->text().indexOf(QStringLiteral("60")), -1);
    EXPECT_NE(value->text().indexOf(QStringLiteral("%")), -1);
    struct Case {
        Qt::Key key;
        double stored;
        const char* digits;
    };
    // Each key starts from where the previous one left the slider: 0.60 goes right to 0.65, Home
    // gives 0.40, right again 0.45, End 0.95, and a last step right stays at that limit.
    const Case cases[] = {
        { Qt::Key_Right, 0.65, "65" },
        { Qt::Key_Home, 0.4, "40" },
        { Qt::Key_Right, 0.45, "45" },
        { Qt::Key_End, 0.95, "95" },
        { Qt::Key_Right, 0.95, "95" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        QTest::keyClick(slider, c.key);
        EXPECT_DOUBLE_EQ(coordinator.settings().autoThreshold(), c.stored);
        EXPECT_EQ(value->text().toStdString(), text::formatPercent(c.stored));
        EXPECT_NE(value->text().indexOf(QString::fromLatin1(c.digits)), -1);
    }
    // From 0.40 to 0.95 in steps of 0.05 makes 11 steps, so 12 positions.
    EXPECT_EQ(slider->maximum() - slider->minimum() + 1, 12);
}

TEST_F(SettingsWindowTest, AStoredThresholdOffTheStepsShowsOnTheNearestStepAndAsItIsUsed)
{
    // Written by hand in the settings file: the slider goes as near as it can, and the figure
    // beside it says the threshold the renames actually use.
    struct Case {
        double stored;
        double step;
    };
    // 0.62 lies 0.02 from 0.60 and 0.03 from 0.65, so it shows on 0.60; 0.3 and 0.99 lie beyond
    // the ends and stop at 0.40 and 0.95.
    for (const Case c : { Case { 0.62, 0.6 }, Case { 0.3, 0.4 }, Case { 0.99, 0.95 } }) {
        SCOPED_TRACE(c.stored);
        coordinator.model().setAutoThreshold(c.stored);
        open();
        // The slider's value is a whole-number position, which threshold() turns into the
        // fraction. The label is compared with the stored figure instead, such as 0.62.
        EXPECT_DOUBLE_EQ(ui::FoldersSettings::threshold(child<QSlider>(*window, "threshold")->value()), c.step);
        EXPECT_EQ(child<QLabel>(*window, "thresholdValue")->text().toStdString(), text::formatPercent(c.stored));
    }
}

} // namespace
} // namespace lumaro::testing

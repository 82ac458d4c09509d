// The scenes open the real history, batch and welcome windows by identifier, and a reveal
// asked in the history reaches the file manager on the session bus.
#include "ui/WindowFixture.h"

#include "platform/FileManager.h"
#include "ui/BatchWindow.h"
#include "ui/DesktopStandIns.h"
#include "ui/HistoryWindow.h"
#include "ui/Scenes.h"
#include "ui/WelcomeWindow.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QUrl>

namespace lumaro::testing {
namespace {

// Runs the scenes with their own window factories and a real FileManager, whose way of opening a
// folder is replaced by one that only notes the path. The vector is declared before the manager,
// so it outlives the callback that writes to it.
class SceneWindowsTest : public WindowFixture {
protected:
    std::vector<std::filesystem::path> openedFolders;
    FileManager fileManager { [this](
                                  const std::filesystem::path& folder) { openedFolders.push_back(folder); } };
};

TEST_F(SceneWindowsTest, EachIdentifierOpensItsWindowWithItsTitle)
{
    ui::Scenes scenes(coordinator.model(), fileManager);
    struct Case {
        const char* identifier;
        const char* title;
        // A plain function pointer is enough because the lambdas capture nothing; qobject_cast
        // gives null for a window of another class.
        bool (*isExpected)(QWidget*);
    };
    const Case cases[] = {
        { "history", "Historique",
            [](QWidget* w) { return qobject_cast<ui::HistoryWindow*>(w) != nullptr; } },
        { "batch", "Fichiers existants",
            [](QWidget* w) { return qobject_cast<ui::BatchWindow*>(w) != nullptr; } },
        { "onboarding", "Bienvenue dans Lumaro",
            [](QWidget* w) { return qobject_cast<ui::WelcomeWindow*>(w) != nullptr; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        QWidget* window = scenes.windows().open(QString::fromLatin1(c.identifier));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(c.isExpected(window));
        EXPECT_EQ(window->windowTitle().toStdString(), c.title);
    }
}

TEST_F(SceneWindowsTest, HistoryRevealAsksTheFileManagerForTheRecordsFile)
{
    auto files = startFileManager();
    const auto done = record("Facture EDF.pdf", "done");
    ui::Scenes scenes(coordinator.model(), fileManager);
    auto* history = qobject_cast<ui::HistoryWindow*>(scenes.windows().open(QStringLiteral("history")));
    ASSERT_NE(history, nullptr);
    auto* table = child<QTableView>(*history, "historyTable");
    // Takes the path of a right click: the centre of the first row's second cell gives a target,
    // and the target gives the menu.
    const auto menu
        = history->menuFor(history->targetedAt(table->visualRect(table->model()->index(0, 1)).center()));
    ASSERT_NE(menu, nullptr);
    // The spy is attached before the trigger so that an early answer is not missed.
    QSignalSpy revealed(&fileManager, &FileManager::revealed);
    child<QAction>(*menu, "revealAction")->trigger();
    ASSERT_TRUE(revealed.wait(20000));
    // True means that a file manager took the request; false is the answer when the folder is
    // opened instead.
    EXPECT_TRUE(revealed.front().front().toBool());
    ASSERT_EQ(files->service().shown().size(), 1);
    const QStringList uris = files->service().shown().front();
    ASSERT_EQ(uris.size(), 1);
    // The request carries a URI, so it is turned back into a local path before comparing.
    EXPECT_EQ(QUrl(uris.front()).toLocalFile().toStdString(), done->url().string());
}

} // namespace
} // namespace lumaro::testing

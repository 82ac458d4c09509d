// Watched folders on real folders: adding through the panel, files the watchers report,
// folders that go away, the enable switch, removal and a folder whose save fails.
#include "WatchFixture.h"

#include "files/RenameError.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using testing::Road;
using testing::Watch;

// Reads the model's list in memory; a case that wants to know what was saved restarts the
// coordinator first.
std::vector<std::string> folderPaths(AppModel& model)
{
    std::vector<std::string> paths;
    for (const auto& folder : model.folders().folders())
        paths.push_back(folder->path());
    return paths;
}

TEST(WatchedFolders, AFolderChosenTwiceIsAddedOnceAndItsNewFilesAreProposed)
{
    Watch watch;
    AppModel& model = watch.model();
    const auto folder = watch.choose("Téléchargements");
    ASSERT_TRUE(folder);
    // No wait is needed: choosing a folder has started its watcher by the time the call returns.
    EXPECT_TRUE(model.isWatching(folder->id()));

    // The same path again, and a cancelled panel: nothing, and no message.
    watch.picker().answer(folder->path());
    // This call uses up the scripted answer, so the next one finds none and counts as cancelled.
    model.chooseFolder(std::filesystem::path(folder->path()).parent_path());
    model.chooseFolder();
    EXPECT_EQ(folderPaths(model), std::vector<std::string> { folder->path() });
    EXPECT_FALSE(model.lastError());
    // The panel opened three times: in choose(), with the parent as its starting place, and for
    // the cancelled call. Index 1 is therefore the one that must carry the parent.
    ASSERT_EQ(watch.picker().openedAt().size(), 3U);
    EXPECT_EQ(watch.picker().openedAt()[1], std::filesystem::path(folder->path()).parent_path());

    // The same path is recognised also when the folder is switched off.
    model.setFolderEnabled(folder->id(), false);
    watch.picker().answer(folder->path());
    model.chooseFolder();
    EXPECT_EQ(folderPaths(model).size(), 1U);
    // Back on before the file is written, since a switched-off folder has no watcher to report it.
    model.setFolderEnabled(folder->id(), true);

    const auto file = Road::write(folder, "scan_0001.txt");
    EXPECT_TRUE(watch.waitForProposal(file));
}

TEST(WatchedFolders, AFolderAddedWhilePausedIsSavedUnwatchedAndCaughtUpOnResume)
{
    Watch watch;
    AppModel& model = watch.model();
    model.setPaused(true);
    const auto folder = watch.choose("Bureau");
    ASSERT_TRUE(folder);
    EXPECT_FALSE(model.isWatching(folder->id()));

    // Written while nothing watches; the watcher's start reports it from the folder's date.
    const auto file = Road::write(folder, "document.txt");
    // choose() dated the folder a minute back. Added at 10:00:00 it is stored as 09:59:00, so a
    // file written at 10:00:00 is later than that date and counts as new.
    model.setPaused(false);
    EXPECT_TRUE(model.isWatching(folder->id()));
    EXPECT_FALSE(watch.coordinator().settings().paused());
    EXPECT_TRUE(watch.waitForProposal(file));
}

// Both ways of losing a folder must end alike: its watcher stops, one message is shown, and
// neither the stored switch nor the other folder's watcher changes.
TEST(WatchedFolders, AFolderDeletedOrMovedWhileWatchedStopsOnceWithOneMessage)
{
    struct Case {
        const char* what;
        bool moved;
    };
    for (const Case& row : { Case { "deleted", false }, Case { "moved", true } }) {
        SCOPED_TRACE(row.what);
        Watch watch;
        AppModel& model = watch.model();
        const auto folder = watch.choose("Captures");
        const auto other = watch.choose("Notes");
        ASSERT_TRUE(folder && other);
        // Attached once both folders are added, so it counts only what the loss brings.
        QSignalSpy errors(&model, &AppModel::lastErrorChanged);

        const std::filesystem::path path = folder->path();
        if (row.moved)
            std::filesystem::rename(path, watch.coordinator().root() / "Ailleurs");
        else
            std::filesystem::remove_all(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isWatching(folder->id()); }, 30000));
        EXPECT_EQ(model.lastError(), "« Captures » a été déplacé ou supprimé : surveillance arrêtée.");
        // Lets a second report still waiting in the event queue arrive before the messages are
        // counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(errors.count(), 1);
        // The stop is not stored as the user's choice: the folder stays enabled, with nothing left
        // unsaved.
        EXPECT_TRUE(folder->enabled());
        EXPECT_FALSE(folder->hasChanges());
        EXPECT_TRUE(model.isWatching(other->id()));
    }
}

TEST(WatchedFolders, TheSwitchStopsAndStartsWatchingAndOnlyStoresWhilePaused)
{
    Watch watch;
    AppModel& model = watch.model();
    const auto folder = watch.choose("Reçus");
    ASSERT_TRUE(folder);

    model.setFolderEnabled(folder->id(), false);
    EXPECT_FALSE(model.isWatching(folder->id()));
    // The switch saves by itself, so no change is left for a later save to carry.
    EXPECT_FALSE(folder->hasChanges());
    EXPECT_FALSE(model.lastError());

    model.setFolderEnabled(folder->id(), true);
    EXPECT_TRUE(model.isWatching(folder->id()));
    model.setFolderEnabled(folder->id(), true); // already watched: nothing
    EXPECT_TRUE(model.isWatching(folder->id()));

    // While paused the two flips reach the store only; ending on enabled must not start a watcher.
    model.setPaused(true);
    model.setFolderEnabled(folder->id(), false);
    model.setFolderEnabled(folder->id(), true);
    EXPECT_FALSE(model.isWatching(folder->id()));
    EXPECT_TRUE(folder->enabled());
    EXPECT_FALSE(folder->hasChanges());

    // A disabled folder stays unwatched when watching resumes.
    model.setFolderEnabled(folder->id(), false);
    model.setPaused(false);
    EXPECT_FALSE(model.isWatching(folder->id()));
}

TEST(WatchedFolders, RemovingAFolderDropsItsProposalsAndNotificationsAndKeepsItsHistory)
{
    Watch watch;
    AppModel& model = watch.model();
    const auto removed = watch.choose("Vieux");
    const auto kept = watch.choose("Neuf");
    ASSERT_TRUE(removed && kept);

    const auto renamed = Road::write(removed, "scan_0001.txt");
    ASSERT_TRUE(watch.waitForProposal(renamed));
    // Accepting takes the entry out of the pending list, and pendingFor() points into that list,
    // so the file is looked up afresh each time and no pointer is kept.
    model.accept(watch.pendingFor(renamed)->id());
    ASSERT_FALSE(watch.pendingFor(renamed));
    const auto proposed = Road::write(removed, "scan_0002.txt");
    const auto other = Road::write(kept, "document.txt");
    ASSERT_TRUE(watch.waitForProposal(proposed) && watch.waitForProposal(other));
    // Copied out now, because the entry is gone once the folder is removed.
    const Uuid dropped = watch.pendingFor(proposed)->id();
    Notifications& notifications = watch.coordinator().notifications();
    // The server's number is known only after its reply, and the close can be recognised only by
    // that number.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.serverId(dropped).has_value(); }, 10000));
    const uint droppedServerId = *notifications.serverId(dropped);
    // The accepted proposal's notification went when it was accepted.
    ASSERT_TRUE(watch.server().waitForCloses(1));
    // The accepted proposal's close is already counted here. If it was the only one, closedBefore
    // is 1 and the removal must bring a second, whose number has to be the dropped proposal's.
    const std::size_t closedBefore = watch.server().closes().size();

    model.removeFolder(removed->id());
    EXPECT_FALSE(model.isWatching(removed->id()));
    // Checked without waiting: the folder's proposals are gone when removeFolder() returns, and
    // the other folder's stays.
    ASSERT_EQ(model.pending().size(), 1U);
    EXPECT_EQ(model.pending().front().proposal.url, other);
    ASSERT_TRUE(watch.server().waitForCloses(closedBefore + 1));
    EXPECT_EQ(watch.server().closes().back(), droppedServerId);
    EXPECT_EQ(folderPaths(model), std::vector<std::string> { kept->path() });

    watch.coordinator().restart();
    EXPECT_EQ(folderPaths(watch.model()), std::vector<std::string> { kept->path() });
    const auto history = watch.coordinator().context().fetchRecords();
    // One record only: scan_0001.txt was accepted, while scan_0002.txt was still a proposal and
    // left no history. The record carries the folder's path itself, so it outlives the folder's
    // entry.
    ASSERT_EQ(history.size(), 1U);
    EXPECT_EQ(history.front()->folderPath(), removed->path());
    EXPECT_EQ(history.front()->originalName(), "scan_0001.txt");
}

TEST(WatchedFolders, AFolderWhoseSaveFailsIsNeitherWatchedNorWrittenByALaterSave)
{
    Watch watch;
    AppModel& model = watch.model();
    const auto kept = watch.choose("Documents");
    ASSERT_TRUE(kept);
    // Keeps the refused save short: it gives up after 50 ms of waiting for the lock.
    watch.coordinator().context().setBusyTimeout(std::chrono::milliseconds(50));
    const auto refused = watch.coordinator().root() / "Refusé";
    std::filesystem::create_directories(refused);
    {
        SQLite::Database writer(watch.coordinator().storeFile().string(), SQLite::OPEN_READWRITE);
        // Takes SQLite's write lock at once, without writing anything. The coordinator's
        // connection can still read but not save until the rollback.
        writer.exec("BEGIN IMMEDIATE");
        watch.picker().answer(refused);
        model.chooseFolder();
        writer.exec("ROLLBACK");
    }
    ASSERT_TRUE(model.lastError());
    EXPECT_TRUE(model.lastError()->starts_with("Impossible d'enregistrer l'accès au dossier : ")) << *model.lastError();
    EXPECT_EQ(folderPaths(model), std::vector<std::string> { kept->path() });

    // An unrelated save afterwards writes only its own change.
    model.clearLastError();
    // Had the refused folder stayed in the context, this save would have written it too; the
    // restart below would then list two folders.
    model.setFolderAutomatic(kept->id(), true);
    EXPECT_FALSE(model.lastError());
    watch.coordinator().restart();
    EXPECT_EQ(folderPaths(watch.model()), std::vector<std::string> { kept->path() });

    // And the folder can be added once the store writes again.
    watch.picker().answer(refused);
    // The fixture hands its picker over once, in its constructor, so it is given again after the
    // restart.
    watch.model().setFolderPicker(&watch.picker());
    watch.model().chooseFolder();
    EXPECT_EQ(folderPaths(watch.model()).size(), 2U);
}

TEST(WatchedFolders, AFolderThatCannotBeReachedIsReportedAndTheOthersStart)
{
    Watch watch;
    AppModel& model = watch.model();
    // Paused first, so that neither folder has a watcher when one is deleted. The loss is then met
    // on starting, which has its own message, and not as a folder lost while watched.
    model.setPaused(true);
    const auto lost = watch.choose("Perdu");
    const auto fine = watch.choose("Présent");
    ASSERT_TRUE(lost && fine);
    std::filesystem::remove_all(lost->path());

    model.setPaused(false);
    EXPECT_FALSE(model.isWatching(lost->id()));
    EXPECT_TRUE(model.isWatching(fine->id()));
    EXPECT_EQ(model.lastError(), "Accès perdu à « Perdu ». Ajoutez-le à nouveau.");

    // A path the panel gave that is no folder at all cannot be recorded.
    watch.picker().answer(watch.coordinator().root() / "absent");
    model.chooseFolder();
    ASSERT_TRUE(model.lastError());
    EXPECT_TRUE(model.lastError()->starts_with("Impossible d'enregistrer l'accès au dossier : "));
    // The two are the lost folder, which keeps its entry although it cannot be watched, and the
    // one that started.
    EXPECT_EQ(folderPaths(model).size(), 2U);
}

TEST(WatchedFolders, AWatcherThatCannotStartSaysWhichLimitIsReachedAndHowToRaiseIt)
{
    struct Case {
        RenameError error;
        const char* expected;
    };
    // The advised value is twice the limit reached: 8192 gives 16384 and 128 gives 256. The
    // folder's name holds "%1" on purpose: it must come out as written, not be taken for a
    // placeholder and filled with the limit.
    const Case cases[] = {
        { RenameError::watchLimitReached(8192),
            "Impossible de surveiller « %1 Captures ». Le système a atteint sa limite de surveillances "
            "de fichiers "
            "(fs.inotify.max_user_watches = 8192). Pour la relever : sudo sysctl -w "
            "fs.inotify.max_user_watches=16384, "
            "et pour la garder après un redémarrage, la ligne « fs.inotify.max_user_watches = 16384 » "
            "dans un fichier "
            "de /etc/sysctl.d/." },
        { RenameError::instanceLimitReached(128),
            "Impossible de surveiller « %1 Captures ». Le système a atteint sa limite d'instances de "
            "surveillance de "
            "fichiers (fs.inotify.max_user_instances = 128). Pour la relever : sudo sysctl -w "
            "fs.inotify.max_user_instances=256, et pour la garder après un redémarrage, la ligne « "
            "fs.inotify.max_user_instances = 256 » dans un fichier de /etc/sysctl.d/." },
        // Any other cause is the log's; the user reads the short text.
        { RenameError::system(ENOENT), "Impossible de surveiller « %1 Captures »." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.what());
        // The text is built from a name and an error alone, so no real inotify limit has to be
        // exhausted.
        EXPECT_EQ(WatchedFolders::watchFailure("%1 Captures", c.error), c.expected);
    }
}

} // namespace
} // namespace lumaro

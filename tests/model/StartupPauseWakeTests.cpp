// The coordinator's start-up after a killed run, the permission line, the pause switch with
// its catch-up, and the rescan after logind announces a wake.
#include "WatchFixture.h"

#include "appsupport/StandardErrorCapture.h"
#include "platform/FileOperations.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace lumaro {
namespace {

using testing::Road;
using testing::Watch;

// Runs the event loop until an answer to GetServerInformation asked now has come: the
// model's own question, asked earlier on the same connection, has had its answer by then.
bool waitForPermissionAnswer(testing::Coordinator& coordinator)
{
    bool answered = false;
    coordinator.notifications().askPermission([&](bool, const QString&) { answered = true; });
    return QTest::qWaitFor([&] { return answered; }, 30000);
}

TEST(StartUp, AStartAfterAKilledRunSettlesItsRenamesAndWatchesTheEnabledFolders)
{
    Watch watch;
    const auto watched = watch.choose("Téléchargements");
    const auto switchedOff = watch.choose("Archives");
    ASSERT_TRUE(watched && switchedOff);
    watch.model().setFolderEnabled(switchedOff->id(), false);

    // The killed run had a proposal on the screen and a rename under way: the file already
    // bears its new name, the record is still pending.
    Notifier& earlierNotifier = watch.coordinator().notifier();
    const Uuid shownBefore = Uuid::random();
    earlierNotifier.notifyProposal(shownBefore, "Facture.txt", "scan_0009.txt");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return earlierNotifier.notifications().serverId(shownBefore).has_value(); }, 10000));
    const uint shownServerId = *earlierNotifier.notifications().serverId(shownBefore);
    const auto original = Road::write(watched, "scan_0008.txt");
    auto record = RenameRecord::create(RenameRecord::Commit {
        .folderPath = watched->path(),
        .originalName = "scan_0008.txt",
        .newName = "Relevé.txt",
        .identity = FileIdentity::of(original),
        .automatic = true,
        .batchID = std::nullopt,
    });
    watch.coordinator().context().insert(record);
    watch.coordinator().context().save();
    std::filesystem::rename(original, original.parent_path() / "Relevé.txt");
    const Uuid recordID = record->id();
    record.reset();

    watch.coordinator().restart();
    AppModel& model = watch.model();
    testing::StandardErrorCapture log;
    model.start(&watch.sleepMonitor());
    ASSERT_TRUE(waitForPermissionAnswer(watch.coordinator()));
    const std::string lines = log.text();

    EXPECT_NE(lines.find("notifications autorisées : true"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("notifications: "), std::string::npos) << lines;
    EXPECT_TRUE(watch.server().waitForCloses(1));
    EXPECT_EQ(watch.server().closes(), std::vector<uint> { shownServerId });
    const auto settled = watch.coordinator().context().fetchRecordsWithID(recordID);
    ASSERT_EQ(settled.size(), 1U);
    const auto folders = watch.coordinator().context().fetchFolders();
    ASSERT_EQ(folders.size(), 2U);
    // The record's folder is found off the main thread; the watchers start once it is settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.isWatching(folders[0]->id()); }, 10000));
    EXPECT_EQ(settled.front()->status(), RenameRecord::Status::done);
    EXPECT_EQ(settled.front()->newName(), "Relevé.txt");

    EXPECT_FALSE(model.isWatching(folders[1]->id()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.modelStatus().isAvailable(); }, 30000));

    // The worker runs and the watcher reports: a new file becomes a proposal.
    const auto fresh = Road::write(folders[0], "scan_0010.txt");
    EXPECT_TRUE(watch.waitForProposal(fresh));
}

TEST(StartUp, WithoutANotificationServerThePermissionIsLoggedAsRefused)
{
    Watch watch;
    // No server on the bus from the coordinator's start on.
    watch.server().stop();
    watch.coordinator().restart();
    testing::StandardErrorCapture log;
    watch.model().start();
    ASSERT_TRUE(waitForPermissionAnswer(watch.coordinator()));
    const std::string lines = log.text();
    EXPECT_NE(lines.find("lumaro: error: notifications: "), std::string::npos) << lines;
    EXPECT_NE(lines.find("notifications autorisées : false"), std::string::npos) << lines;
}

TEST(Pause, AStoredPauseStartsNothingAndEachSwitchIsStoredAndActedOn)
{
    Watch watch;
    const auto first = watch.choose("Bureau");
    const auto second = watch.choose("Captures");
    ASSERT_TRUE(first && second);
    watch.coordinator().settings().setPaused(true);
    watch.coordinator().restart();
    AppModel& model = watch.model();
    model.start();
    ASSERT_TRUE(model.paused());
    const auto folders = watch.coordinator().context().fetchFolders();
    const auto watching = [&] { return model.isWatching(folders[0]->id()) && model.isWatching(folders[1]->id()); };
    EXPECT_FALSE(model.isWatching(folders[0]->id()) || model.isWatching(folders[1]->id()));

    // Resuming starts every enabled folder; a file written while paused is caught up.
    QSignalSpy switched(&model, &AppModel::pausedChanged);
    const auto whilePaused = Road::write(folders[1], "scan_0001.txt");
    model.setPaused(false);
    EXPECT_FALSE(watch.coordinator().settings().paused());
    EXPECT_TRUE(QTest::qWaitFor(watching, 30000));
    EXPECT_TRUE(watch.waitForProposal(whilePaused));
    // Resuming again leaves the folders already watched alone: no watcher is started twice.
    {
        testing::StandardErrorCapture log;
        model.setPaused(false);
        EXPECT_EQ(log.text().find("surveillance de"), std::string::npos) << log.text();
    }
    EXPECT_TRUE(watching());
    EXPECT_EQ(switched.count(), 1);

    // The same value twice: stored and acted on each time, told to the views once.
    model.setPaused(true);
    model.setPaused(true);
    EXPECT_EQ(switched.count(), 2);
    EXPECT_TRUE(watch.coordinator().settings().paused());
    EXPECT_FALSE(model.isWatching(folders[0]->id()) || model.isWatching(folders[1]->id()));
    // A stored value changed behind the switch's back is written over by the next assignment.
    watch.coordinator().settings().setPaused(false);
    model.setPaused(true);
    EXPECT_TRUE(watch.coordinator().settings().paused());
    EXPECT_EQ(switched.count(), 2);
}

// The system's calls, with the listing leaving out the files named scan_* while hiding, and
// counting each folder's listings: files appear that no inotify-driven scan has seen.
class HidingFiles : public FileOperations {
public:
    std::atomic<bool> hiding { true };

    std::optional<std::vector<std::string>> list(const std::filesystem::path& folder) const override
    {
        auto names = FileOperations::list(folder);
        if (names && hiding)
            std::erase_if(*names, [](const std::string& name) { return name.starts_with("scan_"); });
        const std::lock_guard lock(mutex_);
        ++listings_[folder];
        return names;
    }

    [[nodiscard]] int listings(const std::filesystem::path& folder) const
    {
        const std::lock_guard lock(mutex_);
        const auto found = listings_.find(folder);
        return found == listings_.end() ? 0 : found->second;
    }

private:
    mutable std::mutex mutex_;
    mutable std::map<std::filesystem::path, int> listings_;
};

TEST(Wake, LogindsWakeMakesEveryRunningWatcherScanAtOnce)
{
    Watch watch;
    HidingFiles files;
    watch.model().setFileOperations(files);
    // No periodic scan could find the files instead of the wake.
    watch.model().setRescanInterval(std::chrono::hours(1));
    watch.model().start(&watch.sleepMonitor());
    const auto first = watch.choose("Bureau");
    const auto second = watch.choose("Téléchargements");
    ASSERT_TRUE(first && second);

    std::vector<std::filesystem::path> written;
    for (const auto& folder : { first, second }) {
        const int before = files.listings(folder->path());
        written.push_back(Road::write(folder, "scan_0001.txt"));
        // The scan that the file's inotify events bring has passed without seeing it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return files.listings(folder->path()) > before; }, 10000));
    }
    files.hiding = false;
    watch.logind().sendPrepareForSleep(true);
    watch.logind().sendPrepareForSleep(false);
    for (const auto& file : written)
        EXPECT_TRUE(watch.waitForProposal(file)) << file;
}

TEST(Wake, APausedCoordinatorHasNothingToRescan)
{
    Watch watch;
    HidingFiles files;
    watch.model().setFileOperations(files);
    watch.model().start(&watch.sleepMonitor());
    const auto folder = watch.choose("Bureau");
    ASSERT_TRUE(folder);
    watch.model().setPaused(true);
    const int before = files.listings(folder->path());
    QSignalSpy woke(&watch.sleepMonitor(), &SleepMonitor::woke);
    watch.logind().sendPrepareForSleep(false);
    ASSERT_TRUE(woke.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(files.listings(folder->path()), before);
    EXPECT_FALSE(watch.model().isWatching(folder->id()));
}

} // namespace
} // namespace lumaro

// A history that cannot be read is never taken for an empty one: each failure is logged
// through the coordinator's logger with the store's words, and where the user asked for
// something it is shown. The failure is real: another connection takes the table away.
#include "RoadFixture.h"

#include "appsupport/CommitFixtures.h"
#include "appsupport/JournalParts.h"
#include "appsupport/StandardErrorCapture.h"

#include <SQLiteCpp/Database.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <qcorotask.h>

namespace lumaro {
namespace {

using testing::Road;

// While it lives, the store's history table answers to another name, so every read of the
// history fails; the table comes back afterwards with everything in it.
class HiddenHistory {
public:
    explicit HiddenHistory(const std::filesystem::path& storeFile)
        : writer_(storeFile.string(), SQLite::OPEN_READWRITE)
    {
        writer_.exec("ALTER TABLE RenameRecord RENAME TO RenameRecordHidden");
    }
    ~HiddenHistory() { writer_.exec("ALTER TABLE RenameRecordHidden RENAME TO RenameRecord"); }

private:
    SQLite::Database writer_;
};

// One file renamed by a commit in a watched folder; the record is done.
std::shared_ptr<RenameRecord> renamedFile(Road& road, std::filesystem::path& folder)
{
    folder = road.addFolder("Bureau")->path();
    const auto file = testing::placeFile(folder, "scan.pdf", "le relevé");
    testing::JournalParts parts(road.coordinator().context());
    return parts.journal().commitRename(testing::proposalFor(file, "Relevé"), "Relevé", false).record;
}

TEST(StoreReadFailure, AnUndoAskedByIdentifierSaysWhyNothingHappened)
{
    Road road;
    std::filesystem::path folder;
    const auto record = renamedFile(road, folder);
    ASSERT_TRUE(record);
    testing::StandardErrorCapture log;
    {
        HiddenHistory hidden(road.coordinator().storeFile());
        // As the notification's "Annuler" asks it.
        road.model().undo(record->id());
    }
    const std::string lines = log.text();
    ASSERT_TRUE(road.model().lastError());
    EXPECT_TRUE(road.model().lastError()->starts_with("Annulation impossible : La lecture a échoué : "))
        << *road.model().lastError();
    EXPECT_NE(
        lines.find("Base de données, lecture (historique) : La lecture a échoué"), std::string::npos)
        << lines;
    EXPECT_EQ(record->status(), RenameRecord::Status::done);
    EXPECT_TRUE(std::filesystem::exists(folder / "Relevé.pdf"));

    // Readable again: the same answer undoes the rename.
    road.model().clearLastError();
    road.model().undo(record->id());
    ASSERT_TRUE(QTest::qWaitFor([&] { return record->status() == RenameRecord::Status::undone; }, 10000));
    EXPECT_TRUE(std::filesystem::exists(folder / "scan.pdf"));
    EXPECT_FALSE(road.model().lastError());
}

TEST(StoreReadFailure, RecoveryThatCannotReadTheHistorySettlesNothingAndSaysSoInTheLog)
{
    Road road;
    const std::filesystem::path folder = road.addFolder("Bureau")->path();
    auto pending = RenameRecord::create(RenameRecord::Commit {
        .folderPath = folder.string(),
        .originalName = "scan.pdf",
        .newName = "Relevé.pdf",
        .identity = std::nullopt,
        .automatic = true,
        .batchID = std::nullopt,
    });
    road.coordinator().context().insert(pending);
    road.coordinator().context().save();
    const AppLogger logger(AppLogger::Output::standardError);
    testing::JournalParts parts(road.coordinator().context(), logger);
    QSignalSpy saves(&road.coordinator().context(), &MainContext::saved);
    testing::StandardErrorCapture log;
    {
        HiddenHistory hidden(road.coordinator().storeFile());
        QCoro::waitFor(parts.journal().recoverInterruptedRenames());
    }
    const std::string lines = log.text();
    EXPECT_NE(
        lines.find("Base de données, lecture (historique) : La lecture a échoué"), std::string::npos)
        << lines;
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(pending->status(), RenameRecord::Status::pending) << "taken for nothing to settle";

    // The next start can read it and settles the record.
    QCoro::waitFor(parts.journal().recoverInterruptedRenames());
    EXPECT_EQ(pending->status(), RenameRecord::Status::failed);
}

} // namespace
} // namespace lumaro

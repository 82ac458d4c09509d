/*
 * Tests the state that AppModel shows and the folder access beneath it, on a Coordinator that
 * supplies the model, settings, store and a root folder. Tests act on the model, or on
 * JournalParts built over the coordinator's context, then check values, signal counts and what is
 * read back after a restart. Asynchronous work is awaited with QCoro::waitFor before its result is
 * checked. Holding the thread pool lets one test look at the moment before a bookmark is resolved.
 */
#include "appsupport/Coordinator.h"
#include "appsupport/HeldThreadPool.h"
#include "appsupport/JournalParts.h"

#include "support/LoopbackHttpServer.h"
#include "support/OpenAiAnswers.h"

#include <SQLiteCpp/Database.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <qcorotask.h>

namespace lumaro {
namespace {

using testing::Coordinator;
using testing::JournalParts;

// Whether the task ends by throwing a std::runtime_error; QCoro::waitFor would wait forever.
template <class Result> bool throwsRuntimeError(QCoro::Task<Result> task)
{
    bool threw = false;
    // The exception is caught inside this coroutine, so the outer task ends normally and can be
    // waited for. The lambda needs a name: a coroutine lambda reaches its captures through the
    // closure object, which must outlive the running task. Calling a temporary lambda would leave
    // `task` and `threw` dangling after the first suspension.
    const auto awaiting = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::runtime_error&) {
            threw = true;
        }
    };
    QCoro::Task<> run = awaiting();
    QCoro::waitFor(run);
    return threw;
}

TEST(AppModelState, StartsEmptyWithTheDefaultsAndTheStoredPauseSwitch)
{
    Coordinator coordinator;
    AppModel& model = coordinator.model();
    EXPECT_TRUE(model.pending().empty());
    EXPECT_FALSE(model.processingName());
    EXPECT_FALSE(model.batch());
    EXPECT_TRUE(model.modelStatus().isAvailable());
    EXPECT_FALSE(model.lastError());
    EXPECT_FALSE(model.paused());
    JournalParts parts(coordinator.context());
    EXPECT_EQ(parts.journal().renamer().policy, (NamingPolicy { 60, 255 }));
    EXPECT_EQ(parts.journal().renamer().maxAttempts, 99);
    EXPECT_EQ(AppModel::Options {}.stabilizer.timeout, std::chrono::seconds(120));

    coordinator.settings().setPaused(true);
    // The model is fetched again after the restart instead of using the `model` reference taken
    // before it.
    coordinator.restart();
    EXPECT_TRUE(coordinator.model().paused());
}

TEST(AppModelState, AnEqualValueIsStoredWithoutNotifying)
{
    Coordinator coordinator;
    SeededModel& model = coordinator.model();
    QSignalSpy errors(&model, &AppModel::lastErrorChanged);
    QSignalSpy names(&model, &AppModel::processingNameChanged);

    model.reportError("Nom invalide.");
    model.reportError("Nom invalide.");
    model.seedProcessingName("scan.pdf");
    model.seedProcessingName("scan.pdf");
    model.seedProcessingName(std::nullopt);
    // The second equal error emits nothing, so the count is 1. For the name, "scan.pdf" emits, its
    // repeat does not, and clearing it to nullopt emits again: 2.
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(names.count(), 2);
}

TEST(AppModelState, AFailedSaveShowsTheStoreTextAndKeepsTheChangeForTheNextSave)
{
    Coordinator coordinator;
    AppModel& model = coordinator.model();
    // SQLite retries a locked database until this timeout ends, so a short one makes the save
    // below fail quickly.
    coordinator.context().setBusyTimeout(std::chrono::milliseconds(50));
    const auto folder = coordinator.addFolder("Bureau");
    {
        SQLite::Database writer(coordinator.storeFile().string(), SQLite::OPEN_READWRITE);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so
        // the model's save finds the database busy. The rollback frees the lock and leaves nothing
        // behind.
        writer.exec("BEGIN IMMEDIATE");
        model.setFolderAutomatic(folder->id(), true);
        writer.exec("ROLLBACK");
    }
    ASSERT_TRUE(model.lastError());
    EXPECT_TRUE(model.lastError()->starts_with("Journal non enregistré : ")) << *model.lastError();
    // The prefix alone would satisfy the check above; this one requires some text from the store
    // after it.
    EXPECT_GT(model.lastError()->size(), std::string("Journal non enregistré : ").size());
    EXPECT_TRUE(folder->hasChanges());

    // The next save writes the change.
    model.clearLastError();
    // The folder already holds true from the failed attempt, so this call must save even though
    // the value is the same. Returning early on an equal value would leave the change unsaved.
    model.setFolderAutomatic(folder->id(), true);
    EXPECT_FALSE(model.lastError());
    coordinator.restart();
    const auto folders = coordinator.context().fetchFolders();
    ASSERT_EQ(folders.size(), 1U);
    EXPECT_TRUE(folders.front()->automatic());
}

TEST(AppModelState, FoldersComeOldestFirst)
{
    Coordinator coordinator;
    const auto later = coordinator.addFolder("Téléchargements");
    const auto earlier = coordinator.addFolder("Bureau");
    // The folder added second gets the earlier date, so a list in insertion order would fail.
    earlier->setAddedAt(later->addedAt() - std::chrono::hours(1));
    coordinator.context().save();
    const auto& folders = coordinator.model().folders().folders();
    ASSERT_EQ(folders.size(), 2U);
    EXPECT_EQ(folders[0], earlier);
    EXPECT_EQ(folders[1], later);
}

TEST(AppModelModelStatus, TakesTheAnswerOfTheServerTheSettingsName)
{
    struct Case {
        const char* label;
        std::function<testing::HttpResponse(const testing::HttpRequest&)> answer;
        bool available;
        const char* reason;
    };
    const std::vector<Case> cases {
        { "listed model", [](const auto&) { return testing::modelList({ "qwen2.5:3b" }); }, true, "" },
        { "loading", [](const auto&) { return testing::loadingModel(); }, false, "Le modèle est en cours de chargement." },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        testing::LoopbackHttpServer server(row.answer);
        Coordinator coordinator;
        AppModel& model = coordinator.model();
        model.setModelEndpoint(server.origin() + "/v1");
        // The spy is made after the endpoint is set, so only signals from the check itself are
        // counted.
        QSignalSpy changes(&model, &AppModel::modelStatusChanged);
        model.refreshModelStatus();
        // The refresh only starts the check; the status is compared once this wait has ended.
        QCoro::waitFor(model.modelStatusChecked());
        EXPECT_EQ(model.modelStatus().isAvailable(), row.available);
        EXPECT_EQ(model.modelStatus().reason(), row.reason);
        // A new model starts as available, so the "listed model" answer changes nothing and emits
        // no signal, while "loading" changes the status once.
        EXPECT_EQ(changes.count(), row.available ? 0 : 1);
    }
}

TEST(AppModelModelStatus, NoServerAnsweringIsTheSwitchedOffText)
{
    Coordinator coordinator;
    // A port that nothing listens on: the server of a closed loopback listener.
    std::string endpoint;
    {
        testing::LoopbackHttpServer gone([](const auto&) { return testing::modelList({}); });
        endpoint = gone.origin() + "/v1";
    }
    coordinator.model().setModelEndpoint(endpoint);
    coordinator.model().refreshModelStatus();
    QCoro::waitFor(coordinator.model().modelStatusChecked());
    EXPECT_EQ(coordinator.model().modelStatus().reason(), "Le modèle local est désactivé ou son serveur ne répond pas.");
}

TEST(FolderAccess, AMovedFolderIsFoundItsPathSavedAndItsBookmarkRenewed)
{
    Coordinator coordinator;
    const auto folder = coordinator.addFolder("Bureau");
    const auto oldBookmark = folder->bookmark();
    const auto moved = coordinator.root() / "Bureau déplacé";
    // The stored path is now stale, so the folder can be found only through its bookmark.
    std::filesystem::rename(coordinator.root() / "Bureau", moved);

    JournalParts parts(coordinator.context());
    EXPECT_EQ(QCoro::waitFor(parts.access().resolveBookmark(folder)), moved);
    EXPECT_EQ(folder->path(), moved.string());
    EXPECT_NE(folder->bookmark(), oldBookmark);
    // No pending change means that the resolution saved the new path itself; the restart below
    // confirms it from the store.
    EXPECT_FALSE(folder->hasChanges());

    coordinator.restart();
    EXPECT_EQ(coordinator.context().fetchFolders().front()->path(), moved.string());
}

TEST(FolderAccess, AFolderThatIsGoneGivesNoLocationAndTheOperationStillRuns)
{
    Coordinator coordinator;
    const auto folder = coordinator.addFolder("Bureau");
    std::filesystem::remove(coordinator.root() / "Bureau");
    JournalParts parts(coordinator.context());
    EXPECT_FALSE(QCoro::waitFor(parts.access().resolveBookmark(folder)));

    int runs = 0;
    // The path lies under the folder that is gone. The operation must still run exactly once and
    // its result must come back: the first `++runs` gives 1.
    EXPECT_EQ(
        QCoro::waitFor(parts.access().withFolderScope(folder->path() + "/sub", [&] { return ++runs; })), 1);
    // An exception from the operation must reach the caller, for a path outside the folders and
    // for one inside. The lambdas state `int` because a body that only throws would be deduced as
    // void.
    EXPECT_TRUE(throwsRuntimeError(
        parts.access().withFolderScope("/elsewhere", [&]() -> int { throw std::runtime_error("x"); })));
    EXPECT_TRUE(throwsRuntimeError(parts.access().withFolderScope(
        folder->path(), [&]() -> int { throw std::runtime_error("inside a folder's access"); })));
}

TEST(FolderAccess, TheBookmarkIsResolvedOffTheMainThreadAndAnAccessThatWentAwayRunsNothing)
{
    Coordinator coordinator;
    const auto folder = coordinator.addFolder("Bureau");
    const auto moved = coordinator.root() / "Bureau déplacé";
    std::filesystem::rename(coordinator.root() / "Bureau", moved);

    // The resolution waits in the thread pool: the operation waits with it.
    bool ran = false;
    // Held by pointer so that the test can destroy the parts while a task is still pending.
    auto parts = std::make_unique<JournalParts>(coordinator.context());
    {
        // With the pool held, the state before the resolution can be checked without a race: the
        // task is not ready and the operation has not run.
        testing::HeldThreadPool pool;
        QCoro::Task<std::optional<bool>> inside
            = parts->access().withFolderScope(folder->path(), [&] { return ran = true; });
        EXPECT_FALSE(inside.isReady());
        EXPECT_FALSE(ran);
        pool.release();
        EXPECT_EQ(QCoro::waitFor(inside), std::optional<bool>(true));
    }
    EXPECT_EQ(folder->path(), moved.string());

    // The parts go while a resolution is under way: its answer touches nothing of theirs.
    std::filesystem::rename(moved, coordinator.root() / "Bureau encore");
    // The folder has just moved again, so the coming resolution has a new path to offer. Without
    // that move, a wrongly saved answer would leave the path as it was and go unnoticed.
    ran = false;
    testing::HeldThreadPool pool;
    QCoro::Task<std::optional<bool>> orphan
        = parts->access().withFolderScope(folder->path(), [&] { return ran = true; });
    // The parts must go before the pool is released; the other way round, the resolution could
    // finish while they still exist. The empty optional below then says that the operation did not
    // run.
    parts.reset();
    pool.release();
    EXPECT_EQ(QCoro::waitFor(orphan), std::nullopt);
    EXPECT_FALSE(ran);
    EXPECT_EQ(folder->path(), moved.string()) << "a part that was gone saved the renewed bookmark";
    EXPECT_FALSE(folder->hasChanges());
}

} // namespace
} // namespace lumaro

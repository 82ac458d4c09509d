#include "files/FolderWatcher.h"

#include "FakeFileOperations.h"
#include "files/RenameError.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <thread>
#include <vector>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// Generous bounds, only so that a broken watcher fails instead of hanging.
constexpr auto patience = 20s;

std::optional<std::string> nextName(EntryStream& stream, std::chrono::nanoseconds within = patience)
{
    std::stop_source expired;
    std::jthread timer([&expired, within](std::stop_token cancelled) {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        if (!never.wait_for(lock, cancelled, within, [] { return false; }) && !cancelled.stop_requested())
            expired.request_stop();
    });
    const auto url = stream.next(expired.get_token());
    return url ? std::optional(url->filename().string()) : std::nullopt;
}

Names take(EntryStream& stream, std::size_t count)
{
    Names names;
    while (names.size() < count) {
        auto name = nextName(stream);
        if (!name)
            break;
        names.push_back(*name);
    }
    return names;
}

// Everything left until the stream ends; fails the test when it does not end.
Names rest(EntryStream& stream)
{
    Names names;
    while (auto name = nextName(stream))
        names.push_back(*name);
    EXPECT_TRUE(stream.isFinished()) << "the stream did not end";
    return names;
}

class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(watched); }

    testing::TemporaryFolder root;
    const std::filesystem::path watched = root / "Downloads";
    const std::filesystem::path staging = root.path(); // same file system, outside the watched folder

    std::filesystem::path put(std::string_view name, std::string_view content = "x")
    {
        const auto file = staging / ("staged-" + std::string(name));
        testing::writeFile(root, file.filename().string(), content);
        std::filesystem::rename(file, watched / name);
        return watched / name;
    }
};

TEST_F(FolderWatcherTest, StartFailures)
{
    FolderWatcher watcher(watched, { .rescanInterval = 1h });
    auto stream = watcher.start();
    try {
        (void)watcher.start();
        FAIL() << "started twice";
    } catch (const RenameError& error) {
        EXPECT_EQ(error, RenameError::alreadyStarted());
    }

    FolderWatcher missing(root / "absent", { .rescanInterval = 1h });
    try {
        (void)missing.start();
        FAIL() << "watching a missing folder";
    } catch (const RenameError& error) {
        EXPECT_EQ(error, RenameError::system(ENOENT));
    }
    watcher.stop();
    EXPECT_EQ(rest(*stream), Names {});
}

TEST_F(FolderWatcherTest, CatchUpReportsDatedEntriesInListingOrderBeforeStartReturns)
{
    for (const char* name : { "b.pdf", "A.pdf", "a.pdf", ".cache" })
        testing::writeFile(root, std::string("Downloads/") + name);
    std::filesystem::create_directory(watched / "sub");

    {
        FolderWatcher watcher(watched, { .catchUpSince = std::chrono::system_clock::now() - 1h, .rescanInterval = 1h });
        auto stream = watcher.start();
        std::stop_source noWait;
        noWait.request_stop();
        const auto first = stream->next(noWait.get_token()); // already there when start() returned
        ASSERT_TRUE(first);
        EXPECT_EQ(first->filename(), ".cache");
        watcher.stop();
        EXPECT_EQ(rest(*stream), (Names { "A.pdf", "a.pdf", "b.pdf", "sub" }));
    }
    for (const auto since : { std::optional(std::chrono::system_clock::now() + 1h),
             std::optional<std::chrono::system_clock::time_point>() }) {
        FolderWatcher watcher(watched, { .catchUpSince = since, .rescanInterval = 1h });
        auto stream = watcher.start();
        watcher.stop();
        EXPECT_EQ(rest(*stream), Names {});
    }
}

TEST_F(FolderWatcherTest, CatchUpDatesEntriesByBirthElseModificationTime)
{
    const auto since = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    for (const char* name : { "equal", "older", "unborn-new", "unborn-old", "undated" })
        testing::writeFile(root, std::string("Downloads/") + name);
    testing::FakeFileOperations files;
    files.onStatus = [](const std::filesystem::path& path, FileStatus& out) -> std::optional<int> {
        const std::string name = path.filename().string();
        if (name == "undated")
            return EACCES;
        const int error = FileOperations::system().status(path, out);
        if (name == "equal")
            out.born = FileTime { 1'700'000'000, 0 };
        if (name == "older")
            out.born = FileTime { 1'699'999'999, 999'999'999 };
        if (name.starts_with("unborn")) {
            out.born.reset();
            out.modified = FileTime { name == "unborn-new" ? 1'700'000'001 : 1'600'000'000, 0 };
        }
        return error;
    };
    FolderWatcher watcher(watched, { .catchUpSince = since, .rescanInterval = 1h, .files = &files });
    auto stream = watcher.start();
    watcher.stop();
    EXPECT_EQ(rest(*stream), (Names { "equal", "unborn-new" }));
}

TEST_F(FolderWatcherTest, ReportsABurstOnceInNameOrder)
{
    // The watcher's thread is held inside isLocal while the burst is made, so the burst is
    // certain to reach one listing.
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    const auto gate = [&](const std::filesystem::path& url) {
        if (url.filename() == "0gate") {
            entered.set_value();
            released.wait();
        }
        return true;
    };
    FolderWatcher watcher(watched, { .rescanInterval = 1h, .isLocal = gate });
    auto stream = watcher.start();
    testing::writeFile(root, "Downloads/0gate");
    entered.get_future().wait();
    for (const char* name : { "b.pdf", "c.pdf", "B.pdf", "a.pdf" })
        testing::writeFile(root, std::string("Downloads/") + name);
    release.set_value();
    EXPECT_EQ(take(*stream, 5), (Names { "0gate", "B.pdf", "a.pdf", "b.pdf", "c.pdf" }));

    // A rename inside the folder shows the new name; nothing is reported twice.
    std::filesystem::rename(watched / "a.pdf", watched / "z.pdf");
    EXPECT_EQ(take(*stream, 1), Names { "z.pdf" });
    watcher.rescan();
    watcher.stop();
    EXPECT_EQ(rest(*stream), Names {});
}

TEST_F(FolderWatcherTest, AnEntryNotLocalIsReportedAgainOnceLocal)
{
    std::atomic<bool> local = false;
    std::atomic<int> asked = 0;
    const auto isLocal = [&](const std::filesystem::path& url) {
        if (url.filename() != "cloud.pdf")
            return true;
        // The answer is taken before the question is counted: a test that sees the count
        // and then changes the answer cannot change this one.
        const bool answer = local.load();
        ++asked;
        return answer;
    };
    // The entry is reported before isLocal is asked about it: wait for the question.
    const auto untilAsked = [&](int count) {
        for (auto waited = 0ms; asked < count && waited < patience; waited += 5ms)
            std::this_thread::sleep_for(5ms);
    };
    {
        FolderWatcher watcher(watched, { .rescanInterval = 1h, .isLocal = isLocal });
        watcher.rescan(); // before start: nothing to do
        auto stream = watcher.start();
        put("cloud.pdf");
        EXPECT_EQ(take(*stream, 1), Names { "cloud.pdf" });
        untilAsked(1);
        local = true;
        watcher.rescan();
        EXPECT_EQ(take(*stream, 1), Names { "cloud.pdf" });
        watcher.rescan(); // local now: not again
        put("next.pdf");
        EXPECT_EQ(take(*stream, 1), Names { "next.pdf" });
        watcher.stop();
        watcher.stop();
        watcher.rescan();
        EXPECT_EQ(rest(*stream), Names {});
    }
    // The periodic rescan finds it without being asked.
    std::filesystem::remove(watched / "cloud.pdf");
    local = false;
    asked = 0;
    FolderWatcher periodic(watched, { .rescanInterval = 20ms, .isLocal = isLocal });
    auto stream = periodic.start();
    put("cloud.pdf");
    EXPECT_EQ(take(*stream, 1), Names { "cloud.pdf" });
    untilAsked(1);
    local = true;
    EXPECT_EQ(take(*stream, 1), Names { "cloud.pdf" });
    periodic.stop();
    EXPECT_EQ(rest(*stream), Names {});
}

TEST_F(FolderWatcherTest, AFinishedDownloadMovedOverItsEmptyPlaceholderIsReportedAgain)
{
    FolderWatcher watcher(watched, { .rescanInterval = 1h });
    auto stream = watcher.start();
    testing::writeFile(root, "Downloads/film.mkv", "");
    put("notes.txt", "first draft");
    EXPECT_EQ(take(*stream, 2), (Names { "film.mkv", "notes.txt" }));

    // An editor saving through a temporary file and a rename: the same name, not new.
    put("notes.txt", "second draft");
    // The browser moving the finished download over its placeholder.
    put("film.mkv", "the whole film");
    EXPECT_EQ(take(*stream, 1), Names { "film.mkv" });
    watcher.stop();
    EXPECT_EQ(rest(*stream), Names {});
}

TEST_F(FolderWatcherTest, AFailedListingForgetsNothing)
{
    testing::writeFile(root, "Downloads/old.pdf");
    std::atomic<bool> failing = false;
    testing::FakeFileOperations files;
    files.listingFails = [&] { return failing.load(); };
    FolderWatcher watcher(watched, { .rescanInterval = 1h, .files = &files });
    auto stream = watcher.start();

    failing = true;
    const int before = files.listings;
    put("during.pdf");
    for (auto waited = 0ms; files.listings == before && waited < patience; waited += 10ms)
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(files.listings, before) << "no scan ran";
    failing = false;
    put("after.pdf");
    EXPECT_EQ(take(*stream, 2), (Names { "after.pdf", "during.pdf" }));
    watcher.stop();
    EXPECT_EQ(rest(*stream), Names {});
}

TEST_F(FolderWatcherTest, RemovingOrMovingTheFolderEndsTheStream)
{
    {
        FolderWatcher watcher(watched, { .rescanInterval = 1h });
        auto stream = watcher.start();
        std::filesystem::rename(watched, root / "Elsewhere");
        EXPECT_EQ(rest(*stream), Names {});
    }
    FolderWatcher watcher(root / "Elsewhere", { .rescanInterval = 1h });
    auto stream = watcher.start();
    std::filesystem::remove_all(root / "Elsewhere");
    rest(*stream);
}

TEST_F(FolderWatcherTest, StopAndReleaseEndTheStreamAndCloseEveryDescriptor)
{
    const int before = testing::openDescriptorCount();
    std::shared_ptr<EntryStream> stopped;
    std::shared_ptr<EntryStream> released;
    {
        FolderWatcher watcher(watched, { .rescanInterval = 10ms });
        stopped = watcher.start();
        watcher.stop();
        EXPECT_EQ(rest(*stopped), Names {});
    }
    {
        FolderWatcher watcher(watched, { .rescanInterval = 10ms });
        released = watcher.start();
        put("a.pdf");
        EXPECT_EQ(take(*released, 1), Names { "a.pdf" });
    }
    EXPECT_EQ(rest(*released), Names {});
    {
        // The consumer giving up stops the watcher.
        FolderWatcher watcher(watched, { .rescanInterval = 10ms });
        auto cancelled = watcher.start();
        cancelled->cancel();
        EXPECT_FALSE(nextName(*cancelled));
    }
    EXPECT_EQ(testing::openDescriptorCount(), before);
}

} // namespace
} // namespace lumaro

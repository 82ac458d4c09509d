#include "files/FolderWatcher.h"

#include "FakeFileOperations.h"
#include "files/RenameError.h"
#include "platform/FileTimeGranularity.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs what in a child process of this thread alone, as unshare(CLONE_NEWUSER) requires, and
// gives its exit code.
int inChild(const std::function<int()>& what)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(what());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool writeLimit(const char* file, const char* value)
{
    std::ofstream limit(file);
    limit << value << std::flush;
    return static_cast<bool>(limit);
}

TEST_F(FolderWatcherTest, InotifyLimitsAreToldApartFromOtherFailures)
{
    enum Outcome : int { matched = 0, mismatched = 1, noNamespace = 2 };
    struct Case {
        const char* label;
        // The limit of a user namespace of the child's own that is set to 0; none: the
        // child's limit on open descriptors is reached instead.
        const char* limitFile;
        RenameError::Case expected;
        int errorNumber;
        const char* sysctl; // named by the text, with how to raise it
    };
    const Case cases[] = {
        { "watches", "/proc/sys/user/max_inotify_watches", RenameError::Case::watchLimitReached, ENOSPC,
            "fs.inotify.max_user_watches" },
        { "instances", "/proc/sys/user/max_inotify_instances", RenameError::Case::instanceLimitReached, EMFILE,
            "fs.inotify.max_user_instances" },
        { "this process's descriptors", nullptr, RenameError::Case::system, EMFILE, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const int outcome = inChild([&] {
            const auto attempt = [&](const std::filesystem::path& folder) -> std::optional<RenameError> {
                FolderWatcher watcher(folder, { .rescanInterval = 1h });
                try {
                    (void)watcher.start();
                } catch (const RenameError& error) {
                    return error;
                }
                return std::nullopt;
            };
            std::optional<RenameError> error;
            if (c.limitFile) {
                if (::unshare(CLONE_NEWUSER) != 0 || !writeLimit(c.limitFile, "0"))
                    return int(noNamespace);
                error = attempt(watched);
            } else {
                // The sanitizers check an object's type through a pipe the first time they
                // meet it, which a process out of descriptors cannot open: the same failure
                // is met once before, so those checks are behind us.
                (void)attempt(root / "absent");
                rlimit saved {};
                ::getrlimit(RLIMIT_NOFILE, &saved);
                const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                ::close(lowestFree);
                const rlimit exhausted { rlim_t(lowestFree), saved.rlim_max };
                ::setrlimit(RLIMIT_NOFILE, &exhausted);
                error = attempt(watched);
                ::setrlimit(RLIMIT_NOFILE, &saved);
            }
            if (!error)
                return int(mismatched);
            const std::string text = error->description();
            const bool told = !c.sysctl
                || (text.find(c.sysctl) != std::string::npos && text.find("sudo sysctl -w") != std::string::npos
                    && text.find("/etc/sysctl.d/") != std::string::npos);
            if (error->errorCase() == c.expected && error->errorNumber() == c.errorNumber && told)
                return int(matched);
            std::fprintf(stderr, "%s (%d): %s\n", error->what(), error->errorNumber(), text.c_str());
            return int(mismatched);
        });
        if (outcome == noNamespace) {
            std::printf("no user namespace of our own here: the %s limit is not tried\n", c.label);
            continue;
        }
        EXPECT_EQ(outcome, matched);
    }
}

TEST_F(FolderWatcherTest, CatchUpReportsDatedEntriesInListingOrderThroughTheStream)
{
    for (const char* name : { "b.pdf", "A.pdf", "a.pdf", ".cache" })
        testing::writeFile(root, std::string("Downloads/") + name);
    std::filesystem::create_directory(watched / "sub");

    {
        FolderWatcher watcher(watched, { .catchUpSince = std::chrono::system_clock::now() - 1h, .rescanInterval = 1h });
        auto stream = watcher.start();
        EXPECT_EQ(take(*stream, 5), (Names { ".cache", "A.pdf", "a.pdf", "b.pdf", "sub" }));
        watcher.stop();
        EXPECT_EQ(rest(*stream), Names {});
    }
    for (const auto since : { std::optional(std::chrono::system_clock::now() + 1h),
             std::optional<std::chrono::system_clock::time_point>() }) {
        FolderWatcher watcher(watched, { .catchUpSince = since, .rescanInterval = 1h });
        auto stream = watcher.start();
        // The first entry reported is one made after the start: nothing older came before it.
        const auto later = put("later.pdf");
        EXPECT_EQ(take(*stream, 1), Names { "later.pdf" });
        watcher.stop();
        EXPECT_EQ(rest(*stream), Names {});
        std::filesystem::remove(later);
    }
}

TEST_F(FolderWatcherTest, StartReturnsBeforeTheCatchUpAndAStopCutsItShort)
{
    for (const char* name : { "a.pdf", "b.pdf", "c.pdf" })
        testing::writeFile(root, std::string("Downloads/") + name);
    // The watcher's thread is held inside isLocal at the catch-up's first entry; a start()
    // that waited for the catch-up would wait here until the gate gives up.
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    const auto gate = [&](const std::filesystem::path& url) {
        if (url.filename() == "a.pdf") {
            entered.set_value();
            released.wait_for(patience);
        }
        return true;
    };
    FolderWatcher watcher(
        watched, { .catchUpSince = std::chrono::system_clock::now() - 1h, .rescanInterval = 1h, .isLocal = gate });
    auto stream = watcher.start();
    ASSERT_EQ(entered.get_future().wait_for(patience), std::future_status::ready);
    const bool heldAtReturn = released.wait_for(0s) != std::future_status::ready;
    watcher.stop();
    release.set_value();
    EXPECT_TRUE(heldAtReturn);
    EXPECT_EQ(rest(*stream), Names { "a.pdf" }) << "the catch-up went on after the stop";
}

TEST_F(FolderWatcherTest, AnEntryMadeWhileTheFirstListingIsDueIsReported)
{
    // The first listing waits until the test has made an entry after start() returned: the
    // listing sees it, and it is new all the same.
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> first = true;
    testing::FakeFileOperations files;
    files.listingFails = [&] {
        if (first.exchange(false)) {
            entered.set_value();
            released.wait_for(patience);
        }
        return false;
    };
    testing::writeFile(root, "Downloads/old.pdf");
    FolderWatcher watcher(watched, { .rescanInterval = 1h, .files = &files });
    auto stream = watcher.start();
    ASSERT_EQ(entered.get_future().wait_for(patience), std::future_status::ready);
    put("early.pdf");
    release.set_value();
    EXPECT_EQ(take(*stream, 1), Names { "early.pdf" });
    watcher.stop();
    EXPECT_EQ(rest(*stream), Names {});
}

TEST_F(FolderWatcherTest, CatchUpDatesEntriesByBirthElseModificationTime)
{
    const auto since = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    // Well beyond the file times' granularity.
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
            out.born = FileTime { 1'699'999'990, 0 };
        if (name.starts_with("unborn")) {
            out.born.reset();
            out.modified = FileTime { name == "unborn-new" ? 1'700'000'001 : 1'600'000'000, 0 };
        }
        return error;
    };
    FolderWatcher watcher(watched, { .catchUpSince = since, .rescanInterval = 1h, .files = &files });
    auto stream = watcher.start();
    EXPECT_EQ(take(*stream, 2), (Names { "equal", "unborn-new" }));
    put("zz-after.pdf"); // every dated entry comes before the first one made after the start
    EXPECT_EQ(take(*stream, 1), Names { "zz-after.pdf" });
    watcher.stop();
    EXPECT_EQ(rest(*stream), Names {});
}

TEST_F(FolderWatcherTest, CatchUpAllowsForTheCoarseClockThatDatesFiles)
{
    // The file's own time, as the file system gave it; the folder is then "added" at moments
    // after it: within the same tick, exactly one tick later, and just past one tick.
    const auto file = put("scan.pdf");
    FileStatus status;
    ASSERT_EQ(FileOperations::system().status(file, status), 0);
    const auto dated = status.bornOrModified().timePoint();
    const auto tick = std::chrono::duration_cast<std::chrono::system_clock::duration>(fileTimeGranularity());
    ASSERT_GT(tick.count(), 0);
    struct Case {
        const char* label;
        std::chrono::system_clock::time_point added;
        bool reported;
    };
    const Case cases[] = {
        { "made in the tick the folder was added", dated + tick / 2, true },
        { "dated one tick before", dated + tick, true },
        { "dated more than a tick before", dated + tick + std::chrono::microseconds(1), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FolderWatcher watcher(watched, { .catchUpSince = c.added, .rescanInterval = 1h });
        auto stream = watcher.start();
        const auto marker = put("zz-marker.pdf");
        EXPECT_EQ(take(*stream, c.reported ? 2 : 1),
            c.reported ? (Names { "scan.pdf", "zz-marker.pdf" }) : Names { "zz-marker.pdf" });
        watcher.stop();
        EXPECT_EQ(rest(*stream), Names {});
        std::filesystem::remove(marker);
    }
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
    // The first listing, on the watcher's thread, is a good one.
    for (auto waited = 0ms; files.listings == 0 && waited < patience; waited += 10ms)
        std::this_thread::sleep_for(10ms);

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

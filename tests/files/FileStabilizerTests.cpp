/*
 * Checks when FileStabilizer decides that a file has stopped changing. A scripted world supplies
 * the clock, the sleep and the look at the file, so waits of two minutes take no real time and
 * their length can be measured. Each sleep advances the elapsed time, and the next look asks the
 * script what the file is like at that moment. A last test uses real files and the real clock.
 */
#include "files/FileStabilizer.h"

#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using Snapshot = FileStabilizer::Snapshot;

// A clock that moves only when the stabiliser sleeps, and a file whose looks are scripted
// against that clock.
class FakeWorld {
public:
    // Receives the time elapsed since the start; an empty result means that the file is not there.
    std::function<std::optional<Snapshot>(std::chrono::nanoseconds)> fileAt;
    std::chrono::nanoseconds elapsed {};
    int looks = 0;
    int sleeps = 0;

    // The callbacks capture this, so the world must outlive the wait that uses them.
    FileStabilizer::Environment environment()
    {
        return FileStabilizer::Environment {
            [this] { return ContinuousClock::time_point(1000s + elapsed); },
            [this](std::chrono::nanoseconds interval, std::stop_token stop) {
                // Counted before the stop is examined, so an interrupted sleep counts too,
                // although it moves no time.
                ++sleeps;
                if (stop.stop_requested())
                    return false;
                // A sleep lasts a little longer than asked, as real ones do.
                elapsed += interval + 1ms;
                return true;
            },
            [this](const std::filesystem::path&) {
                ++looks;
                return fileAt(elapsed);
            },
        };
    }
};

Snapshot sized(std::uint64_t size, std::int64_t mtime = 100, std::uint32_t nanos = 0)
{
    return Snapshot { size, mtime, nanos };
}

TEST(FileStabilizer, TimingOfTheApplicationsValues)
{
    // Default values throughout, so changing a default shows up in the bounds below. The 2004 ms
    // limit, for instance, equals four sleeps of 500 ms, each 1 ms late.
    const FileStabilizer stabilizer {};
    const struct {
        const char* label;
        std::function<std::optional<Snapshot>(std::chrono::nanoseconds)> file;
        bool expected;
        std::chrono::nanoseconds earliest;
        std::chrono::nanoseconds latest;
    } cases[] = {
        { "unchanged: accepted at the fourth look", [](auto) { return sized(10); }, true, 2s, 2004ms },
        { "grows for 130 s: refused at the first look after 120 s",
            [](auto t) { return sized(static_cast<std::uint64_t>(t.count() / 1'000'000)); }, false, 120s, 121s },
        { "grows for 1 s: accepted 2 s after the last change seen",
            [](auto t) { return sized(t < 1s ? static_cast<std::uint64_t>(t.count() / 1000) : 5000); }, true, 3s, 3600ms },
        { "rewritten in place for 1 s: same size, new modification time",
            [](auto t) { return sized(7, 100, t < 1s ? static_cast<std::uint32_t>(t.count() % 1'000'000'000) : 0); },
            true, 3s, 3600ms },
        { "empty: refused after the quiet period, not the timeout", [](auto) { return sized(0); }, false, 2s, 2004ms },
        { "deleted during the wait: refused at the next look",
            [](auto t) { return t < 1s ? std::optional(sized(3)) : std::nullopt; }, false, 1s, 1600ms },
        { "created before the first look: the quiet period starts there",
            [](auto t) { return t == 0s ? std::nullopt : std::optional(sized(3)); }, true, 2500ms, 2600ms },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeWorld world;
        world.fileAt = c.file;
        // The path is never opened, because the scripted look ignores it.
        EXPECT_EQ(stabilizer.waitUntilStable("/f", {}, world.environment()), c.expected);
        // The lower bound catches a decision made too early, which the result alone would not
        // show.
        EXPECT_GE(world.elapsed, c.earliest);
        EXPECT_LE(world.elapsed, c.latest);
    }
}

TEST(FileStabilizer, CancellationAndZeroTimeoutStopAtOnce)
{
    FakeWorld world;
    world.fileAt = [](auto) { return sized(10); };
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(FileStabilizer {}.waitUntilStable("/f", stop.get_token(), world.environment()));
    // The file is looked at once before the first sleep, which then reports the stop without
    // moving the clock.
    EXPECT_EQ(world.looks, 1);
    EXPECT_EQ(world.elapsed, 0s);

    FakeWorld zero;
    zero.fileAt = [](auto) { return sized(10); };
    FileStabilizer noTime {};
    // With no time allowed, the wait gives up after one look and does not sleep at all.
    noTime.timeout = 0s;
    EXPECT_FALSE(noTime.waitUntilStable("/f", {}, zero.environment()));
    EXPECT_EQ(zero.looks, 1);
    EXPECT_EQ(zero.sleeps, 0);
}

TEST(FileStabilizer, OnARealFileAndTheRealClock)
{
    testing::TemporaryFolder folder;
    const auto file = testing::writeFile(folder, "a.pdf", "content");
    const FileStabilizer quick { 100ms, 20ms, 10s };
    EXPECT_TRUE(quick.waitUntilStable(file, {}));
    EXPECT_FALSE(quick.waitUntilStable(folder / "absent.pdf", {}));
    EXPECT_FALSE(quick.waitUntilStable(testing::writeFile(folder, "empty.pdf", ""), {}));

    // A stop from another thread ends a wait that would otherwise last its whole timeout.
    const FileStabilizer slow { 1h, 10ms, 2h };
    std::stop_source stop;
    // Declared after the stop source, so it is joined before the source it refers to is destroyed.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    EXPECT_FALSE(slow.waitUntilStable(file, stop.get_token()));
}

} // namespace
} // namespace lumaro

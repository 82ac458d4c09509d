/*
 * Compares the date that FileDates gives with what the kernel reports through statx. Both outcomes
 * are covered, since the filesystem decides whether a birth time exists: the mask returned by
 * statx selects the check to make.
 */
#include "platform/FileDates.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro {
namespace {

using namespace std::chrono;

TEST(FileDates, BirthTimeWinsOverAnOlderModificationTime)
{
    const testing::TemporaryFolder folder;
    const auto file = folder / "ancien.txt";
    std::ofstream(file) << "x";
    // utimensat sets the access and modification times only; the birth time stays at the moment
    // the file was created, a few instants ago.
    const timespec times[2] = { { 978307200, 0 }, { 978307200, 0 } }; // 2001-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    struct statx info { };
    ASSERT_EQ(statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &info), 0);
    const auto date = FileDates::date(file);
    ASSERT_TRUE(date.has_value());
    if ((info.stx_mask & STATX_BTIME) != 0) {
        EXPECT_GT(*date, system_clock::now() - hours(1));
    } else {
        EXPECT_EQ(*date, system_clock::from_time_t(978307200));
    }
}

TEST(FileDates, WithoutBirthTimeTheModificationTimeIsUsed)
{
    // procfs records no birth times.
    struct statx info { };
    ASSERT_EQ(statx(AT_FDCWD, "/proc/version", 0, STATX_BTIME | STATX_MTIME, &info), 0);
    if ((info.stx_mask & STATX_BTIME) != 0) {
        GTEST_SKIP() << "procfs reports birth times here";
    }
    const auto date = FileDates::date("/proc/version");
    ASSERT_TRUE(date.has_value());
    // Compared in whole seconds, because the date may carry a fraction that tv_sec leaves out.
    EXPECT_EQ(duration_cast<seconds>(date->time_since_epoch()).count(), info.stx_mtime.tv_sec);
}

TEST(FileDates, ASymbolicLinkIsDatedItselfAndAMissingFileHasNoDate)
{
    const testing::TemporaryFolder folder;
    const auto link = folder / "lien";
    // The target does not exist, so a date can come only from the link itself.
    ASSERT_EQ(symlink("/nulle/part", link.c_str()), 0);
    EXPECT_TRUE(FileDates::date(link).has_value());
    EXPECT_FALSE(FileDates::date(folder / "absent").has_value());
}

} // namespace
} // namespace lumaro

// The store's write-ahead log is copied back into the database away from the committing
// thread: it must still stay bounded however many commits come, and lose nothing.
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumaro {
namespace {

using testing::makeRecord;
using testing::StoreFolder;

TEST(StoreWriteAheadLog, StaysBoundedThroughManyCommitsAndLosesNothing)
{
    // Each commit adds a few pages; without any copy the log would grow past 25 MiB.
    constexpr int commits = 1500;
    const std::string longName = std::string(6000, 'n') + ".pdf";
    const auto pageSize = 4096;
    StoreFolder folder;
    std::filesystem::path log = folder.file();
    log += "-wal";
    std::uintmax_t largest = 0;
    {
        auto store = folder.open();
        for (int index = 0; index < commits; ++index) {
            store->mainContext().insert(makeRecord(std::to_string(index) + longName, index));
            store->mainContext().save();
            largest = std::max(largest, std::filesystem::file_size(log));
        }
    }
    EXPECT_LE(largest, std::uintmax_t(5000) * (pageSize + 24)) << "the log was never copied back";

    auto reopened = folder.open();
    EXPECT_EQ(reopened->mainContext().fetchRecords().size(), std::size_t(commits));
}

} // namespace
} // namespace lumaro

/*
 * Checks that the ledger of notification ids survives a write and a read, and that a file it
 * cannot fully accept reads as no ledger at all rather than as a partial one.
 */
#include "platform/NotificationLedger.h"

#include "support/FileTestHelpers.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumaro {
namespace {

using testing::TemporaryFolder;

TEST(NotificationLedger, IsReadBackAsWrittenInAPrivateFolder)
{
    TemporaryFolder state;
    const auto file = state / "lumaro" / "notifications.json";
    // 4294967295 is the largest id 32 bits can hold.
    const NotificationLedger ledger {"6f3c0b7e2a1d4e5f8a9b0c1d2e3f4a5b", ":1.42", {7, 4294967295U}};

    ASSERT_TRUE(ledger.write(file));
    // A different, shorter ledger goes in between, so each write must replace the whole file.
    ASSERT_TRUE((NotificationLedger {"bus", ":1.43", {1}}.write(file)));
    ASSERT_TRUE(ledger.write(file));

    EXPECT_EQ(NotificationLedger::read(file), ledger);
    // Nothing else is left in the folder after three writes.
    EXPECT_EQ(testing::listing(state / "lumaro"), "notifications.json");
    struct stat status {};
    ASSERT_EQ(::stat((state / "lumaro").c_str(), &status), 0);
    // The mask drops the file type bits; only the owner may enter the folder.
    EXPECT_EQ(status.st_mode & 0777, 0700U);
}

TEST(NotificationLedger, AFileThatIsNotALedgerOfOursReadsAsNone)
{
    // 4294967296 is one past the largest id and would wrap to 0 if cut to 32 bits, so it is
    // refused.
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"empty", ""},
        {"cut short", R"({"version":1,"bus":"b","server":":1.4","ids":[1,)"},
        {"another version", R"({"version":2,"bus":"b","server":":1.4","ids":[1]})"},
        {"no server", R"({"version":1,"bus":"b","ids":[1]})"},
        {"a negative id", R"({"version":1,"bus":"b","server":":1.4","ids":[-1]})"},
        {"an id beyond 32 bits", R"({"version":1,"bus":"b","server":":1.4","ids":[4294967296]})"},
        {"ids not a list", R"({"version":1,"bus":"b","server":":1.4","ids":7})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder state;
        EXPECT_FALSE(NotificationLedger::read(testing::writeFile(state, "notifications.json", c.content)).has_value());
    }
    TemporaryFolder state;
    EXPECT_FALSE(NotificationLedger::read(state / "missing.json").has_value());
}

} // namespace
} // namespace lumaro

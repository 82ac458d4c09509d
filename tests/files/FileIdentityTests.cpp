/*
 * Checks that FileIdentity names a directory entry by device and inode, and that this pair
 * survives JSON and hashing. The expected numbers come from lstat, which reports on a link itself,
 * as FileIdentity must.
 */
#include "files/FileIdentity.h"

#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unordered_set>

namespace lumaro {
namespace {

TEST(FileIdentity, NamesTheEntryItselfAndNeverFollowsALink)
{
    testing::TemporaryFolder folder;
    const auto file = testing::writeFile(folder, "a.txt");
    std::filesystem::create_symlink(file, folder / "link.txt");

    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    const auto identity = FileIdentity::of(file);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->device, static_cast<std::uint64_t>(st.st_dev));
    EXPECT_EQ(identity->inode, static_cast<std::uint64_t>(st.st_ino));

    struct stat linkStat {};
    ASSERT_EQ(::lstat((folder / "link.txt").c_str(), &linkStat), 0);
    const auto link = FileIdentity::of(folder / "link.txt");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->inode, static_cast<std::uint64_t>(linkStat.st_ino));
    // Following the link would give the target's inode and make the two equal.
    EXPECT_NE(*link, *identity);

    // The identity survives a rename.
    std::filesystem::rename(file, folder / "b.txt");
    EXPECT_EQ(FileIdentity::of(folder / "b.txt"), identity);
    EXPECT_FALSE(FileIdentity::of(file));
}

TEST(FileIdentity, CodesAsDeviceAndInode)
{
    // The device lies above the largest signed 64-bit value, so passing through a signed type
    // would print it as negative.
    const FileIdentity identity { 0xFFFFFFFF00000803ULL, 123456789012ULL };
    const Json json = identity.toJson();
    EXPECT_EQ(json.dump(), R"({"device":18446744069414586371,"inode":123456789012})");
    // Key order and unknown keys do not matter; a missing, negative or quoted number throws.
    EXPECT_EQ(FileIdentity::fromJson(Json::parse(R"({"inode":5,"extra":true,"device":7})")),
        (FileIdentity { 7, 5 }));
    EXPECT_THROW((void)FileIdentity::fromJson(Json::parse(R"({"device":7})")), DecodingError);
    EXPECT_THROW((void)FileIdentity::fromJson(Json::parse(R"({"device":-1,"inode":2})")), DecodingError);
    EXPECT_THROW((void)FileIdentity::fromJson(Json::parse(R"({"device":"7","inode":2})")), DecodingError);

    // The repeated identity must collapse, which needs equal values to have equal hashes.
    std::unordered_set<FileIdentity> set { identity, FileIdentity { 1, 2 }, identity };
    EXPECT_EQ(set.size(), 2U);
}

} // namespace
} // namespace lumaro

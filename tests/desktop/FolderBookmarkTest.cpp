/*
 * Checks that a bookmark, a path stored with the folder's device and inode numbers, leads back to
 * that very folder after a move, and to nothing when the folder is out of reach. The disk tests
 * share one sequence: make a folder, bookmark it, change the disk, then resolve. Several of them
 * move folders into the directory HOME names, so it must be writable and on the same file system
 * as the temporary folders, because a rename cannot cross file systems. The blob tests at the end
 * work on encoded bytes and need no folder on disk.
 */
#include "platform/FolderBookmark.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// HOME must be set, since a path cannot be built from the null pointer getenv gives otherwise.
fs::path home()
{
    return std::getenv("HOME");
}

// A watched folder "Watched" inside "Parent" of a temporary folder, with a file in it so a
// found folder can be told to be the very one.
class FolderBookmarkTest : public ::testing::Test {
protected:
    FolderBookmarkTest()
    {
        fs::create_directories(watched);
        std::ofstream(watched / "note.txt") << "x";
    }

    // The order of these members matters: each path is built from the one declared before it, and
    // the constructor's body needs all three.
    TemporaryFolder temporary;
    fs::path parent = temporary / "Parent";
    fs::path watched = parent / "Watched";
};

// Shared by the tests that find the folder and those that do not. The latter ignore what change
// returns.
struct MoveCase {
    const char* name;
    // Changes the disk and gives where the folder should be found, or nothing.
    std::function<std::optional<fs::path>(const fs::path& parent, const fs::path& watched)> change;
};

// A rename keeps the inode, which is what lets a bookmark recognise the folder afterwards; a copy
// would not do. It throws on failure, so the result always holds a path.
std::optional<fs::path> moveTo(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::rename(from, to);
    return to;
}

// Within reach means beside the old place, or at most two levels below the home folder:
// Documents/Kept is found here, while a/b/Deep in the next test is not.
TEST_F(FolderBookmarkTest, FindsTheFolderWhereverItWasMovedWithinReach)
{
    const MoveCase cases[] = {
        {"renamed in its folder", [](auto& parent, auto& watched) { return moveTo(watched, parent / "Renamed"); }},
        {"moved into the home folder", [](auto&, auto& watched) { return moveTo(watched, home() / "Watched"); }},
        {"moved two levels into the home folder",
            [](auto&, auto& watched) { return moveTo(watched, home() / "Documents" / "Kept"); }},
        {"its parent moved into the home folder",
            [](auto& parent, auto& watched) {
                moveTo(parent, home() / "Parent2");
                // The watched folder keeps its name and travels with its parent, ending two levels
                // down in the home folder.
                return std::optional(home() / "Parent2" / watched.filename());
            }},
        {"renamed, and a new folder took its old name",
            [](auto& parent, auto& watched) {
                auto moved = moveTo(watched, parent / "Renamed");
                // Made after the move, while the original still exists, so the two have different
                // inodes. The old path then holds a folder, but the wrong one, and resolving must
                // go on searching.
                fs::create_directory(watched);
                return moved;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folders, since a change to the fixture's would carry over into
        // the next case.
        TemporaryFolder place;
        const auto caseParent = place / "Parent";
        const auto caseWatched = caseParent / "Watched";
        fs::create_directories(caseWatched);
        std::ofstream(caseWatched / "note.txt") << "x";
        // The identity is recorded now, so this has to come before the change.
        const auto bookmark = FolderBookmark::create(caseWatched);

        const auto expected = c.change(caseParent, caseWatched);
        const auto resolution = bookmark.resolve();

        ASSERT_TRUE(resolution.has_value());
        EXPECT_EQ(resolution->path, *expected);
        EXPECT_TRUE(resolution->stale);
        EXPECT_TRUE(fs::exists(resolution->path / "note.txt"));
        // The renewed bookmark names the new place and the same folder.
        ASSERT_TRUE(resolution->renewed.has_value());
        // Only the path differs from the first bookmark; device and inode stay the same.
        EXPECT_EQ(FolderBookmark::decode(*resolution->renewed),
            (FolderBookmark {*expected, bookmark.device, bookmark.inode}));
        // Resolving the renewed bookmark settles at once: it is not stale and offers no further
        // renewal.
        EXPECT_EQ(FolderBookmark::decode(*resolution->renewed).resolve(),
            (FolderBookmark::Resolution {*expected, false, std::nullopt}));
        // Some cases end in the home folder, which the case's temporary folder does not cover.
        fs::remove_all(*expected);
    }
}

TEST_F(FolderBookmarkTest, FailsWhenTheFolderIsOutOfReachOrGone)
{
    const MoveCase cases[] = {
        {"removed", [](auto&, auto& watched) { fs::remove_all(watched); return std::nullopt; }},
        {"moved three levels into the home folder",
            [](auto&, auto& watched) {
                // Three levels down, one more than the search goes.
                moveTo(watched, home() / "a" / "b" / "Deep");
                return std::nullopt;
            }},
        {"moved away and replaced by another folder of the same name",
            [](auto& parent, auto& watched) {
                // Elsewhere lies beside Parent, so it is neither in the old parent nor in the home
                // folder. The new folder has the right path but another inode, and must not pass
                // for the old one.
                moveTo(watched, parent.parent_path() / "Elsewhere" / "Gone");
                fs::create_directory(watched);
                return std::nullopt;
            }},
        {"moved away, with only a link to it left behind",
            [](auto& parent, auto& watched) {
                const auto moved = *moveTo(watched, parent.parent_path() / "Elsewhere" / "Gone");
                // Following this link would reach the very folder, with the same device and inode.
                // The search must therefore not accept links as the moved folder.
                fs::create_directory_symlink(moved, parent / "Link");
                return std::nullopt;
            }},
        {"replaced by a file of the same name",
            [](auto&, auto& watched) {
                moveTo(watched, home() / "a" / "b" / "Deep");
                // Something still exists at the old path, but it is not a folder.
                std::ofstream(watched) << "x";
                return std::nullopt;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder place;
        const auto caseParent = place / "Parent";
        const auto caseWatched = caseParent / "Watched";
        fs::create_directories(caseWatched);
        const auto bookmark = FolderBookmark::create(caseWatched);

        c.change(caseParent, caseWatched);

        EXPECT_FALSE(bookmark.resolve().has_value());
        // Only some cases create this folder; removing a missing one does nothing.
        fs::remove_all(home() / "a");
    }
}

TEST_F(FolderBookmarkTest, AnUnmovedFolderResolvesToItsPathAndIsNotStale)
{
    const auto resolution = FolderBookmark::create(watched).resolve();

    ASSERT_TRUE(resolution.has_value());
    EXPECT_EQ(resolution->path, watched);
    EXPECT_FALSE(resolution->stale);
    EXPECT_FALSE(resolution->renewed.has_value()) << "nothing to renew";
}

TEST_F(FolderBookmarkTest, TheHomeFolderSearchedIsTheOneGiven)
{
    // The home folder is an argument, read by the caller: a resolution on another thread
    // reads nothing of the process's environment.
    const auto otherHome = temporary / "OtherHome";
    const struct {
        const char* name;
        std::optional<fs::path> home;
        bool found;
    } cases[] = {
        {"the home folder given", otherHome, true},
        {"the environment's home folder", home(), false},
        {"no home folder", std::nullopt, false},
        {"a relative home folder", fs::path("OtherHome"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder place;
        const auto caseWatched = place / "Parent" / "Watched";
        fs::create_directories(caseWatched);
        const auto bookmark = FolderBookmark::create(caseWatched);
        // Two levels deep is within reach, so a case that finds nothing does so because of the
        // home folder it gives, not the depth. The calls without an argument in the tests above
        // search the environment's home folder.
        const auto moved = *moveTo(caseWatched, otherHome / "Documents" / "Kept");

        const auto resolution = bookmark.resolve(c.home);

        EXPECT_EQ(resolution.has_value(), c.found);
        if (resolution) {
            EXPECT_EQ(resolution->path, moved);
        }
        // All cases move into this one folder, so it is emptied before the next.
        fs::remove_all(otherHome);
    }
}

// The identity comes from the folder behind the link, but the path kept is the link's own, so the
// user's choice is given back unchanged and not as stale.
TEST_F(FolderBookmarkTest, AFolderChosenThroughALinkResolvesThroughIt)
{
    const auto link = temporary / "Shortcut";
    fs::create_directory_symlink(watched, link);

    const auto resolution = FolderBookmark::create(link).resolve();

    ASSERT_TRUE(resolution.has_value());
    EXPECT_EQ(resolution->path, link);
    EXPECT_FALSE(resolution->stale);
}

TEST_F(FolderBookmarkTest, OnlyAnAbsolutePathToAFolderMakesABookmark)
{
    std::ofstream(temporary / "file.txt") << "x";
    for (const fs::path& path : {temporary / "file.txt", temporary / "missing", fs::path("Parent/Watched"), fs::path()}) {
        SCOPED_TRACE(path.string());
        EXPECT_THROW((void)FolderBookmark::create(path), BookmarkError);
    }
}

// The folders named here need not exist. The last path is not valid UTF-8, so it has to be stored
// as raw bytes and not converted as text.
TEST(FolderBookmarkBlob, KeepsThePathBytesAndTheWholeIdentity)
{
    const FolderBookmark bookmarks[] = {
        {"/home/léa/Téléchargements", 2049, 131074},
        // A device or inode with the top bit set survives as stored signed integers do.
        {"/media/usb/Scans", ~std::uint64_t {0}, std::uint64_t {1} << 63},
        {std::string("/tmp/not-utf8-\xff\xfe"), 0, 0},
    };
    for (const auto& bookmark : bookmarks) {
        SCOPED_TRACE(bookmark.path.string());
        EXPECT_EQ(FolderBookmark::decode(bookmark.encode()), bookmark);
    }
}

TEST(FolderBookmarkBlob, RejectsWhatItDidNotWrite)
{
    const auto good = FolderBookmark {"/home/léa/Bureau", 7, 9}.encode();
    // Works on a copy, so each blob differs from a valid one by a single change.
    const auto changed = [&](const std::function<void(std::vector<std::uint8_t>&)>& change) {
        auto blob = good;
        change(blob);
        return blob;
    };
    // The offsets follow the layout encode() writes, with the path last, and must move with it.
    // Setting byte 24 makes the length at least 255 for a path of 17 bytes, more than the blob
    // holds. The relative and empty paths show that encode() does not check the path; decode()
    // does.
    const struct {
        const char* name;
        std::vector<std::uint8_t> blob;
    } cases[] = {
        {"empty", {}},
        {"another format", changed([](auto& b) { b[0] = 'b'; })},
        {"a later version", changed([](auto& b) { b[4] = 2; })},
        {"cut short", changed([](auto& b) { b.pop_back(); })},
        {"trailing bytes", changed([](auto& b) { b.push_back('x'); })},
        {"a huge length", changed([](auto& b) { b[24] = 0xff; })},
        {"a relative path", FolderBookmark {"home/léa", 7, 9}.encode()},
        {"a nul in the path", changed([](auto& b) { b[b.size() - 3] = 0; })},
        {"no path", FolderBookmark {"", 7, 9}.encode()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW((void)FolderBookmark::decode(c.blob), BookmarkError);
    }
}

} // namespace
} // namespace lumaro

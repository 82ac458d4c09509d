/*
 * Checks which folder of a list a path belongs to, given as the folder's index, or nothing when
 * none holds it. A folder holds itself and everything below it, at any depth.
 */
#include "platform/FolderHolding.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(FolderHolding, TheFirstAddedFolderThatHoldsThePathWins)
{
    // A match must end at a separator: "/a/Downloads" begins "/a/Downloads-old/x" as text, but the
    // next character is "-", so index 1 is the answer there. List order decides between nested
    // folders, and neither a longer nor an exact match overrides it.
    const struct {
        const char* name;
        std::vector<std::string> folders; // oldest first
        const char* path;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"a file in the folder", {"/a/Downloads"}, "/a/Downloads/x.pdf", 0},
        {"the folder itself", {"/a/Downloads"}, "/a/Downloads", 0},
        {"a subfolder", {"/a/Downloads"}, "/a/Downloads/2024/x.pdf", 0},
        {"a sibling whose name extends the folder's", {"/a/Downloads"}, "/a/Downloads-old/x.pdf", std::nullopt},
        {"a sibling without separator", {"/a/Downloads"}, "/a/Downloads2", std::nullopt},
        {"the folder's parent", {"/a/Downloads"}, "/a", std::nullopt},
        {"the sibling's own folder after the other", {"/a/Downloads", "/a/Downloads-old"}, "/a/Downloads-old/x", 1},
        {"an outer folder added first", {"/a", "/a/Downloads"}, "/a/Downloads/x.pdf", 0},
        {"an inner folder added first", {"/a/Downloads", "/a"}, "/a/Downloads/x.pdf", 0},
        {"an earlier prefix over a later exact match", {"/a", "/a/Downloads"}, "/a/Downloads", 0},
        {"no folders", {}, "/a/Downloads/x.pdf", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstFolderHolding(c.folders, c.path), c.expected);
    }
}

} // namespace
} // namespace lumaro

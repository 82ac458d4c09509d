/*
 * Checks the marker that records what was done with a file, kept as compact JSON in a user
 * extended attribute of that file. The coding tests call encode and decode on plain strings and
 * need no disk. The fixture tests write to files in a temporary folder, and compare what
 * ProcessedMarker reports with the attribute's raw bytes. They also fix who gets marked: the file
 * itself, not the target of a link, and with writeIfSameFile just the file whose identity was
 * recorded earlier.
 */
#include "files/ProcessedMarker.h"

#include "files/FakeFileOperations.h"
#include "files/RenameError.h"
#include "support/FileTestHelpers.h"
#include "text/Json.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/xattr.h>

namespace lumaro {
namespace {

using ProcessedMarker::Marker;
using ProcessedMarker::State;

class ProcessedMarkerTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so a file system without user
    // attributes gives skipped tests and not failures.
    void SetUp() override
    {
        if (!testing::supportsUserAttributes(folder.path()))
            GTEST_SKIP() << "the temporary file system keeps no user attributes";
    }
    // Plants bytes that the marker's own write would not produce. The "l" call acts on a link
    // itself and not on its target, and flag 0 creates the attribute or replaces it. A failed
    // ASSERT leaves just this helper; the calling test goes on, marked as failed.
    void setRaw(const std::filesystem::path& file, std::string_view value)
    {
        ASSERT_EQ(::lsetxattr(file.c_str(), "user.com.lumaro.processed", value.data(), value.size(), 0), 0);
    }
    std::string raw(const std::filesystem::path& file)
    {
        char buffer[4096];
        const ssize_t n = ::lgetxattr(file.c_str(), "user.com.lumaro.processed", buffer, sizeof buffer);
        return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<std::size_t>(n));
    }
    testing::TemporaryFolder folder;
};

TEST(ProcessedMarkerCoding, IsCompactJsonWithTheFourMembersInOrder)
{
    using namespace std::chrono;
    // system_clock counts from 1970 and the stored date from 978307200 seconds later, the start of
    // 2001 in UTC. Adding that offset here must therefore come out as 812345678.25 in the JSON.
    const auto date = system_clock::time_point(seconds(978307200 + 812345678)) + milliseconds(250);
    const Marker marker { 1, State::skipped, "R\xC3\xA9sum\xC3\xA9 \"final\"", date };
    const std::string bytes = ProcessedMarker::encode(marker);
    // Accented letters stay as raw UTF-8 bytes and just the quotes are escaped. The whole string
    // is compared, so a change in member order or spacing fails here.
    EXPECT_EQ(bytes, "{\"version\":1,\"state\":\"skipped\",\"originalName\":\"R\xC3\xA9sum\xC3\xA9 \\\"final\\\"\","
                     "\"date\":812345678.25}");
    const auto decoded = ProcessedMarker::decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->originalName, marker.originalName);
    // A double of this size has steps of about 1.2e-7, so the tolerance leaves room for a few
    // roundings on the way through the clock type.
    EXPECT_NEAR(json::referenceSeconds(decoded->date), 812345678.25, 1e-6);
}

// Order, unknown members and a different version number are accepted, and the version is handed
// back as read. A missing member, a wrong type or an unknown state makes decode return nothing,
// with no default filled in.
TEST(ProcessedMarkerCoding, ReadsToleratingOrderAndExtrasButNothingIncomplete)
{
    // One half is exact in binary, so the decoded date can be compared for equality without a
    // tolerance.
    const auto date = json::fromReferenceSeconds(100.5);
    const struct {
        const char* label;
        const char* bytes;
        std::optional<Marker> expected;
    } cases[] = {
        { "any order, extra member", R"({"date":100.5,"extra":[1],"originalName":"a.pdf","state":"undone","version":1})",
            Marker { 1, State::undone, "a.pdf", date } },
        { "another version", R"({"version":2,"state":"ignored","originalName":"a.pdf","date":100.5})",
            Marker { 2, State::ignored, "a.pdf", date } },
        { "integral date", R"({"version":1,"state":"renamed","originalName":"a","date":100})",
            Marker { 1, State::renamed, "a", json::fromReferenceSeconds(100) } },
        { "unknown state", R"({"version":1,"state":"deleted","originalName":"a","date":1})", std::nullopt },
        { "state in other case", R"({"version":1,"state":"Renamed","originalName":"a","date":1})", std::nullopt },
        { "missing date", R"({"version":1,"state":"renamed","originalName":"a"})", std::nullopt },
        { "missing version", R"({"state":"renamed","originalName":"a","date":1})", std::nullopt },
        { "name not a string", R"({"version":1,"state":"renamed","originalName":3,"date":1})", std::nullopt },
        { "date a string", R"({"version":1,"state":"renamed","originalName":"a","date":"1"})", std::nullopt },
        { "version fractional", R"({"version":1.5,"state":"renamed","originalName":"a","date":1})", std::nullopt },
        { "not an object", R"(["renamed"])", std::nullopt },
        { "not JSON", "renamed", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ProcessedMarker::decode(c.bytes), c.expected);
    }
}

TEST(ProcessedMarkerCoding, StatesAreTheirNames)
{
    for (State state : { State::renamed, State::undone, State::ignored, State::skipped })
        EXPECT_EQ(ProcessedMarker::stateFromRawValue(ProcessedMarker::rawValue(state)), state);
    EXPECT_FALSE(ProcessedMarker::stateFromRawValue(""));
    // The match is exact: a trailing space is not trimmed away.
    EXPECT_FALSE(ProcessedMarker::stateFromRawValue("renamed "));
}

TEST_F(ProcessedMarkerTest, WriteReplacesAndReadGivesItBack)
{
    const auto file = testing::writeFile(folder, "a.pdf");
    const auto date = json::fromReferenceSeconds(800000000.5);
    // This first marker is there to be overwritten; the raw bytes checked below must hold nothing
    // of it.
    ProcessedMarker::write(file, State::skipped, "a.pdf", date);
    ProcessedMarker::write(file, State::ignored, "\xC3\x89t\xC3\xA9 \"2026\".pdf", date);
    EXPECT_EQ(raw(file), "{\"version\":1,\"state\":\"ignored\",\"originalName\":\"\xC3\x89t\xC3\xA9 \\\"2026\\\".pdf\","
                         "\"date\":800000000.5}");
    EXPECT_EQ(ProcessedMarker::read(file), (Marker { 1, State::ignored, "\xC3\x89t\xC3\xA9 \"2026\".pdf", date }));
    EXPECT_TRUE(ProcessedMarker::isMarked(file));
}

TEST_F(ProcessedMarkerTest, DamagedOrEmptyValuesReadAsNothing)
{
    const auto file = testing::writeFile(folder, "a.pdf");
    EXPECT_FALSE(ProcessedMarker::read(file));
    EXPECT_FALSE(ProcessedMarker::isMarked(file));

    // An empty attribute counts as no marker, for read and for isMarked alike.
    setRaw(file, "");
    EXPECT_FALSE(ProcessedMarker::read(file));
    EXPECT_FALSE(ProcessedMarker::isMarked(file));

    // Well-formed JSON with an unknown state: read cannot give a marker, yet isMarked answers
    // true. The two can therefore disagree, and a false read does not mean an unmarked file.
    setRaw(file, R"({"version":1,"state":"archived","originalName":"a","date":1})");
    EXPECT_FALSE(ProcessedMarker::read(file));
    EXPECT_TRUE(ProcessedMarker::isMarked(file)); // its presence still counts
}

TEST_F(ProcessedMarkerTest, MissingFilesAndSymbolicLinksFailCleanly)
{
    // Reading a missing file gives nothing and does not throw, whereas writing to it throws a
    // RenameError that carries the system's error number.
    EXPECT_FALSE(ProcessedMarker::read(folder / "gone.pdf"));
    try {
        ProcessedMarker::write(folder / "gone.pdf", State::skipped, "gone.pdf", std::chrono::system_clock::now());
        FAIL() << "write on a missing file succeeded";
    } catch (const RenameError& error) {
        EXPECT_EQ(error, RenameError::system(ENOENT));
    }

    // Linux keeps no user attributes on a link itself; its target must stay untouched.
    const auto target = testing::writeFile(folder, "target.pdf");
    std::filesystem::create_symlink(target, folder / "link.pdf");
    try {
        ProcessedMarker::write(folder / "link.pdf", State::skipped, "link.pdf", std::chrono::system_clock::now());
        FAIL() << "write through a link succeeded";
    } catch (const RenameError& error) {
        // Just the kind of error is compared here, so the exact error number for a link is left
        // open.
        EXPECT_EQ(error.errorCase(), RenameError::Case::system);
    }
    EXPECT_FALSE(ProcessedMarker::isMarked(target));
    EXPECT_FALSE(ProcessedMarker::read(folder / "link.pdf"));

    // Now the target does carry a marker, so an isMarked that followed the link would answer true
    // on the next line.
    ProcessedMarker::write(target, State::renamed, "t", std::chrono::system_clock::now());
    EXPECT_FALSE(ProcessedMarker::isMarked(folder / "link.pdf")); // the link's own, not the target's
}

TEST_F(ProcessedMarkerTest, WritesOnTheExpectedFileOnlyAndSkipsAnyOtherSilently)
{
    const auto now = std::chrono::system_clock::now();
    const auto original = testing::writeFile(folder, "scan.pdf");
    // Taken before the rename. A rename keeps the inode, so this identity goes with the file to
    // aside.pdf and does not match the newcomer at scan.pdf.
    const FileIdentity identity = *FileIdentity::of(original);

    // The file that was analysed moves aside (kept, so its inode cannot be reused) and
    // another one takes its name: the newcomer must stay unmarked.
    std::filesystem::rename(original, folder / "aside.pdf");
    testing::writeFile(folder, "scan.pdf", "another file");
    std::filesystem::create_symlink(folder / "aside.pdf", folder / "link.pdf");

    const struct {
        const char* label;
        std::filesystem::path at;
        bool written;
    } cases[] = {
        { "another file under the name", folder / "scan.pdf", false },
        { "nothing under the name", folder / "gone.pdf", false },
        { "a link to the expected file", folder / "link.pdf", false },
        { "the expected file where it is now", folder / "aside.pdf", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A mismatch, a missing file or a link gives false and no exception, unlike write, which
        // throws for a missing file and for a link.
        EXPECT_EQ(ProcessedMarker::writeIfSameFile(c.at, identity, State::ignored, "scan.pdf", now), c.written);
    }
    EXPECT_FALSE(ProcessedMarker::isMarked(folder / "scan.pdf"));
    EXPECT_FALSE(ProcessedMarker::isMarked(folder / "link.pdf"));
    const auto marker = ProcessedMarker::read(folder / "aside.pdf");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->state, State::ignored);
    // The recorded name is the one passed in, not aside.pdf, the name under which the file was
    // found.
    EXPECT_EQ(marker->originalName, "scan.pdf");
}

TEST_F(ProcessedMarkerTest, WritesOnAFileThatCannotBeReadAndSkipsWhereAttributesAreRefused)
{
    const auto file = testing::writeFile(folder, "locked.pdf");
    // The owner may write but not read, so marking must not depend on opening the file for
    // reading. An account that bypasses permissions, such as root, would pass this part either
    // way.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write);
    const FileIdentity identity = *FileIdentity::of(file);
    EXPECT_TRUE(ProcessedMarker::writeIfSameFile(file, identity, State::skipped, "locked.pdf",
        std::chrono::system_clock::now()));
    EXPECT_TRUE(ProcessedMarker::isMarked(file));

    testing::FakeFileOperations noAttributes;
    // The hook answers with an error number in place of setting the attribute, which imitates a
    // file system that refuses them.
    noAttributes.onSetAttribute = [](const std::filesystem::path&) { return std::optional<int>(ENOTSUP); };
    const auto other = testing::writeFile(folder, "other.pdf");
    // The identity does match this time, so false can come just from the refused attribute, which
    // is reported as not written and not thrown.
    EXPECT_FALSE(ProcessedMarker::writeIfSameFile(other, *FileIdentity::of(other), State::skipped, "other.pdf",
        std::chrono::system_clock::now(), noAttributes));
    EXPECT_FALSE(ProcessedMarker::isMarked(other));
}

} // namespace
} // namespace lumaro

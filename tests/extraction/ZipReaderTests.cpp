/*
 * Checks ZipReader against archives built by ZipWriter, some with false values put in their
 * headers, and one built by the zip tool. Archives go to a temporary folder, are opened with a
 * size limit and are then queried by entry name. Two levels of failure are kept apart: an
 * unacceptable file or directory makes open() return nothing, while a bad entry leaves the reader
 * usable and only its own data() call returns nothing. Because data() goes back to the file, the
 * archive must stay unchanged until the last entry is read.
 */
#include "extraction/ZipReader.h"

#include "support/TemporaryFolder.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using lumaro::ZipReader;
using lumaro::testing::TemporaryFolder;
using lumaro::testing::ZipWriter;
using lumaro::testing::writeFile;

namespace {

// The product, 209,715,200, is computed in int before it is widened. It fits, but a first factor
// of 2048 would already overflow.
constexpr std::int64_t limit = 200 * 1024 * 1024;

class ZipReaderTest : public ::testing::Test {
protected:
    // Uses the fixed name a.zip so that a test can reach the same file again, as the truncation
    // test at the end does.
    std::optional<ZipReader> open(const ZipWriter& zip)
    {
        zip.write(folder / "a.zip");
        return ZipReader::open(folder / "a.zip", limit);
    }
    // Takes raw bytes, for content that is not an archive or that was altered after ZipWriter
    // built it.
    std::optional<ZipReader> openBytes(const std::string& bytes)
    {
        writeFile(folder / "b.zip", bytes);
        return ZipReader::open(folder / "b.zip", limit);
    }
    TemporaryFolder folder;
};

} // namespace

TEST_F(ZipReaderTest, ReadsStoredAndDeflatedEntriesByExactName)
{
    // The long run compresses to very little, and the tail "fin" shows that decoding reached the
    // end of the stream.
    const std::string text = std::string(5000, 'x') + "fin";
    auto reader = open(ZipWriter().add("stored.txt", "brut", 0).add("Doc/word.xml", text).add("vide/", "", 0));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->entries().size(), 3u);
    EXPECT_EQ(reader->data("stored.txt"), "brut");
    EXPECT_EQ(reader->data("Doc/word.xml"), text);
    // An empty optional does not equal "", so this also proves that a folder entry yields empty
    // data rather than nothing.
    EXPECT_EQ(reader->data("vide/"), "");
    // Differs from the stored name only in the case of its first letter.
    EXPECT_FALSE(reader->data("doc/word.xml"));
    EXPECT_FALSE(reader->data("absent"));
}

TEST_F(ZipReaderTest, ReadsAnArchiveMadeByTheZipTool)
{
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is not installed";
    writeFile(folder / "hello.txt", std::string(3000, 'a') + "\nBonjour\n");
    // The -z option makes zip read an archive comment from standard input; /dev/null ends that
    // input at once, so the command cannot wait for someone to type.
    const std::string command = "cd '" + folder.path().string() + "' && zip -q -9 -z real.zip hello.txt </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto reader = ZipReader::open(folder / "real.zip", limit);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->data("hello.txt"), std::string(3000, 'a') + "\nBonjour\n");
}

TEST_F(ZipReaderTest, FindsTheEndRecordWithinTheLongestComment)
{
    ZipWriter zip;
    zip.add("a", "1", 0);
    // The end record keeps the comment length in 16 bits, so 65535 is the largest it can state.
    zip.comment = std::string(65535, 'c');
    EXPECT_TRUE(open(zip));
    // One more byte after the comment puts the end record out of the search window.
    const std::string bytes = zip.build() + "z";
    EXPECT_FALSE(openBytes(bytes));
}

TEST_F(ZipReaderTest, RefusesWhatIsNotAnArchive)
{
    // Each case has to fail in open() itself. The truncated archive keeps 60 bytes, which stops
    // short of the end record, whereas the later cases have an intact end record whose count or
    // directory offset does not match the file.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        { "end record alone", ZipWriter().build() },
        { "self-extracting stub", [] { ZipWriter z; z.stub = "MZ stub"; z.add("a", "1", 0); return z.build(); }() },
        { "no end record", "PK\3\4" + std::string(100, '\0') },
        { "too small", "PK" },
        { "truncated archive", ZipWriter().add("a", std::string(4000, 'q')).build().substr(0, 60) },
        { "more records claimed than held", [] { ZipWriter z; z.add("a", "1", 0); z.recordCount = 2; return z.build(); }() },
        { "directory beyond the end", [] { ZipWriter z; z.add("a", "1", 0); z.directoryOffset = 0x7fffffff; return z.build(); }() },
        { "directory at a wrong signature", [] { ZipWriter z; z.add("a", "1", 0); z.directoryOffset = 0; return z.build(); }() },
        { "absurd record count", [] { ZipWriter z; z.add("a", "1", 0); z.recordCount = 65535; return z.build(); }() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(openBytes(c.bytes));
    }
}

// Differs from the refused "end record alone" case by the stub in front of the end record. With
// it, the archive opens and its entry list is empty.
TEST_F(ZipReaderTest, OpensAnArchiveThatCountsNoRecords)
{
    ZipWriter zip;
    zip.stub = "PK\0\0";
    auto reader = open(zip);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->entries().empty());
}

TEST_F(ZipReaderTest, RefusesFilesAboveTheLimitSymbolicLinksAndFolders)
{
    ZipWriter().add("a", std::string(100, 'a'), 0).write(folder / "a.zip");
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(folder / "a.zip"));
    // The limit is inclusive: a file of exactly that size opens, and a limit one byte lower
    // refuses it.
    EXPECT_TRUE(ZipReader::open(folder / "a.zip", size));
    EXPECT_FALSE(ZipReader::open(folder / "a.zip", size - 1));
    // The link leads to an archive that opens under its own name, so the refusal can only come
    // from the link.
    std::filesystem::create_symlink(folder / "a.zip", folder / "link.zip");
    EXPECT_FALSE(ZipReader::open(folder / "link.zip", limit));
    EXPECT_FALSE(ZipReader::open(folder.path(), limit));
    EXPECT_FALSE(ZipReader::open(folder / "missing.zip", limit));
}

TEST_F(ZipReaderTest, KeepsTheLastRecordOfADuplicateNameAndRepairsBadNames)
{
    auto reader = open(ZipWriter().add("same", "first", 0).add("same", "second", 0).add("bad\xff.xml", "x", 0));
    ASSERT_TRUE(reader);
    // Three records give two entries: the two called "same" share one, and the later record wins.
    EXPECT_EQ(reader->entries().size(), 2u);
    EXPECT_EQ(reader->data("same"), "second");
    EXPECT_FALSE(reader->data("bad\xff.xml"));
    // The invalid byte 0xFF is replaced by U+FFFD, whose UTF-8 form is EF BF BD. The entry is
    // found under the repaired name only.
    EXPECT_EQ(reader->data("bad\xEF\xBF\xBD.xml"), "x");
}

TEST_F(ZipReaderTest, LimitsOneEntryTo16MiB)
{
    // Exactly 16,777,216 bytes are accepted and one more is refused. Zeros deflate to a small
    // stream, so the archive stays far below the file limit.
    const std::string exact(16 * 1024 * 1024, '\0');
    auto reader = open(ZipWriter().add("exact", exact).add("over", exact + "!"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->data("exact")->size(), exact.size());
    EXPECT_FALSE(reader->data("over"));
}

TEST_F(ZipReaderTest, YieldsNothingForDamagedOrUnsupportedEntries)
{
    ZipWriter zip;
    // The directory claims 7 bytes but the stream decodes to 6, so the entry yields nothing.
    zip.add("short stream", "abcdef").entries.back().centralSize = 7;
    // The opposite case: 8 bytes are there and 3 are claimed. Output stops at the claimed size,
    // which gives "abc".
    zip.add("long stream", "abcdefgh").entries.back().centralSize = 3;
    zip.add("empty", "").entries.back().method = 8;
    zip.add("bzip2", "BZh91AY", 12).add("lzma", "LZMA", 14);
    zip.add("stored sizes disagree", "abcdef", 0).entries.back().centralSize = 1000;
    // Only 5 compressed bytes are declared, so the stream breaks off before its end.
    zip.add("cut stream", std::string(10000, 'z') + "tail").entries.back().centralCompressedSize = 5;
    zip.add("garbage", "not deflate at all").entries.back().writtenAsGiven = true;
    auto& shifted = zip.add("shifted", "payload", 0).entries.back();
    // The local and central extra fields differ in length on purpose. The data start must come
    // from the local header's lengths; using the central 2 bytes instead of 40 would start reading
    // 38 bytes too early.
    shifted.localExtra = std::string(40, 'E');
    shifted.centralExtra = "ce";
    auto reader = open(zip);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->data("short stream"));
    EXPECT_EQ(reader->data("long stream"), "abc");
    EXPECT_EQ(reader->data("empty"), "");
    EXPECT_FALSE(reader->data("bzip2"));
    EXPECT_FALSE(reader->data("lzma"));
    EXPECT_FALSE(reader->data("stored sizes disagree"));
    EXPECT_FALSE(reader->data("cut stream"));
    EXPECT_FALSE(reader->data("garbage"));
    EXPECT_EQ(reader->data("shifted"), "payload");
}

TEST_F(ZipReaderTest, EntriesSharingOneStreamCannotDecodeMoreThanTheArchiveBudget)
{
    ZipWriter zip;
    zip.add("ppt/slides/slide0.xml", std::string(16 * 1024 * 1024, '<'));
    // The other entries must declare the real compressed size of the first one, or they would fail
    // as cut streams and not because of the budget.
    const auto streamSize = static_cast<std::uint32_t>(lumaro::testing::deflateRaw(zip.entries[0].data).size());
    for (std::size_t i = 1; i < 200; ++i) {
        zip.add("ppt/slides/slide" + std::to_string(i) + ".xml", "");
        auto& e = zip.entries.back();
        // Points the directory record at the local header of entry 0, so 200 names lead to one
        // small stream.
        e.sharesLocalHeaderOf = 0;
        e.centralCompressedSize = streamSize;
        e.centralSize = 16 * 1024 * 1024;
    }
    auto reader = open(zip);
    ASSERT_TRUE(reader);
    int decoded = 0;
    for (const auto& [name, entry] : reader->entries())
        decoded += reader->data(name).has_value() ? 1 : 0;
    // Together the entries claim 200 times 16 MiB. Four of them make 64 MiB, and a fifth would
    // bring the total to 80 MiB, past the budget. All have the same size, so the count does not
    // depend on the order of reading.
    EXPECT_EQ(decoded, 4);
}

TEST_F(ZipReaderTest, EntryOffsetsOutsideTheFileFailAlone)
{
    ZipWriter zip;
    zip.add("good", "fine", 0);
    auto reader = open(zip);
    ASSERT_TRUE(reader);
    // Truncating after opening leaves short reads, not a crash.
    std::filesystem::resize_file(folder / "a.zip", 10);
    // A local header alone takes 30 bytes, so the 10 that remain cannot hold one.
    EXPECT_FALSE(reader->data("good"));
}

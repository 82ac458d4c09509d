/*
 * Exercises renaming and undoing on real files in a temporary folder, including the failures that
 * a healthy disk does not produce. A rename cleans the proposed name, checks the file's identity,
 * takes a free name without overwriting, checks the identity again and then marks the file. Undo
 * goes back to one exact name under the same identity checks. FakeFileOperations stands between
 * the services and the disk: a hook that returns a value decides the call's result, and one that
 * returns nullopt lets the real call run. After a refusal, the tests look at the folder to see
 * that the files kept their names.
 */
#include "files/Renamer.h"

#include "FakeFileOperations.h"
#include "files/ProcessedMarker.h"
#include "files/RenameError.h"
#include "files/UndoService.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace lumaro {
namespace {

using Marking = Renamer::Marking;

// Returns a copy of the error that the action throws, so tests can compare it by value. Without an
// exception it records a failure but lets the test go on, with errno 0 as a placeholder result.
// Exceptions of other types pass through and end the test.
RenameError renameError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RenameError& error) {
        return error;
    }
    ADD_FAILURE() << "no RenameError";
    return RenameError::system(0);
}

// GoogleTest builds a new fixture for each test, so files left in the folder by one test do not
// take names from the next.
class RenamerTest : public ::testing::Test {
protected:
    testing::TemporaryFolder folder;
    Renamer renamer;
};

TEST_F(RenamerTest, TakesTheFirstFreeNumberAndKeepsTheExtensionCase)
{
    testing::writeFile(folder, "Facture mars.JPG", "first");
    testing::writeFile(folder, "Facture mars 2.JPG", "second");
    const auto file = testing::writeFile(folder, "IMG_1234.JPG", "photo");
    // Taken before the rename: the same device and inode must be found under the new name
    // afterwards.
    const auto identity = FileIdentity::of(file);

    const RenameResult result = renamer.rename(file, "Facture mars", identity, Marking::markRenamed);

    EXPECT_EQ(result.from, file);
    // The plain name and number 2 are taken, so the count, which starts at 2, stops at 3. The
    // extension comes from the file and stays in capitals.
    EXPECT_EQ(result.to, folder / "Facture mars 3.JPG");
    EXPECT_EQ(result.identity, *identity);
    // The numbered names come first because a space sorts before a dot.
    EXPECT_EQ(testing::listing(folder.path()), "Facture mars 2.JPG|Facture mars 3.JPG|Facture mars.JPG");
    EXPECT_EQ(testing::contentOf(folder / "Facture mars.JPG"), "first");
    EXPECT_EQ(testing::contentOf(folder / "Facture mars 3.JPG"), "photo");
    // The rename has to work on any volume, but the marker is an extended attribute and can be
    // checked only where the folder supports them.
    if (testing::supportsUserAttributes(folder.path())) {
        EXPECT_TRUE(result.marked);
        const auto marker = ProcessedMarker::read(result.to);
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->state, ProcessedMarker::State::renamed);
        EXPECT_EQ(marker->originalName, "IMG_1234.JPG");
    }
}

TEST_F(RenamerTest, GivesUpAfterTheLastAttemptWithoutTouchingAnything)
{
    const auto file = testing::writeFile(folder, "scan.pdf", "mine");
    testing::writeFile(folder, "X.pdf");
    // With the plain name, numbers 2 to 99 make 99 taken names. The renamer must give up there and
    // not go on to "X 100".
    for (int n = 2; n <= 99; ++n)
        testing::writeFile(folder, "X " + std::to_string(n) + ".pdf");
    const std::string before = testing::listing(folder.path());

    EXPECT_EQ(renameError([&] { (void)renamer.rename(file, "X", std::nullopt, Marking::markRenamed); }),
        RenameError::tooManyCollisions());
    EXPECT_EQ(testing::listing(folder.path()), before);
    EXPECT_EQ(testing::contentOf(file), "mine");

    Renamer once;
    once.maxAttempts = 1;
    testing::FakeFileOperations files;
    once.files = &files;
    EXPECT_EQ(renameError([&] { (void)once.rename(file, "X", std::nullopt, Marking::markRenamed); }), RenameError::tooManyCollisions());
    // With one attempt allowed, the plain name is tried once and no number follows.
    EXPECT_EQ(files.renames, 1);
}

TEST_F(RenamerTest, RefusesANameThatIsTheCurrentOne)
{
    // The accents differ in bytes, not in meaning: an e followed by the combining accent U+0301
    // against the single character U+00E9. In the last case the slash becomes a hyphen, and the
    // outer spaces and final dot go, which gives "Devis - client" again.
    const struct {
        const char* label;
        const char* current;
        const char* baseName;
    } cases[] = {
        { "letter case", "Rapport annuel.pdf", "rapport ANNUEL" },
        { "canonical equivalence", "Re\xCC\x81sume\xCC\x81.pdf", "R\xC3\xA9sum\xC3\xA9" },
        { "both", "\xC3\x89t\xC3\xA9.PDF", "E\xCC\x81te\xCC\x81" },
        { "sanitised to the same", "Devis - client.txt", "  Devis / client. " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto file = testing::writeFile(folder, c.current);
        EXPECT_EQ(renameError([&] { (void)renamer.rename(file, c.baseName, std::nullopt, Marking::markRenamed); }),
            RenameError::unchanged());
        EXPECT_TRUE(std::filesystem::exists(file));
        // A refused rename must not leave a marker, or the file would count as processed.
        EXPECT_FALSE(ProcessedMarker::isMarked(file));
        // Clears the folder so that the next case does not meet this file.
        std::filesystem::remove(file);
    }
}

TEST_F(RenamerTest, ANumberedFileAskedForItsBaseKeepsItsName)
{
    testing::writeFile(folder, "X.pdf");
    const auto file = testing::writeFile(folder, "X 2.pdf", "mine");
    // "X.pdf" is taken and the next candidate, "X 2.pdf", is the file itself. The search stops
    // there as unchanged; going on would turn the file into "X 3.pdf" and raise its number with
    // each request.
    EXPECT_EQ(renameError([&] { (void)renamer.rename(file, "X", std::nullopt, Marking::markRenamed); }), RenameError::unchanged());
    EXPECT_EQ(testing::listing(folder.path()), "X 2.pdf|X.pdf");
}

TEST_F(RenamerTest, RefusesNamesThatSanitiseToNothing)
{
    const auto file = testing::writeFile(folder, "a.txt");
    // Nothing usable remains of empty text, dots and spaces, control characters, or a lone
    // no-break space (C2 A0 in UTF-8).
    for (const char* name : { "", "...", " . . ", "\x01\x02\n", "\xC2\xA0" }) {
        // PrintToString escapes the control characters, which would be unreadable in the trace.
        SCOPED_TRACE(::testing::PrintToString(std::string(name)));
        EXPECT_EQ(renameError([&] { (void)renamer.rename(file, name, std::nullopt, Marking::markRenamed); }), RenameError::invalidName());
    }
    EXPECT_EQ(testing::listing(folder.path()), "a.txt");
}

TEST_F(RenamerTest, ChecksTheIdentityBeforeAndAfter)
{
    const auto file = testing::writeFile(folder, "a.txt");
    const auto identity = *FileIdentity::of(file);

    FileIdentity other = identity;
    // One inode further on the same device is enough to stand for another file at this path.
    other.inode += 1;
    EXPECT_EQ(renameError([&] { (void)renamer.rename(file, "Note", other, Marking::markRenamed); }), RenameError::identityMismatch());
    EXPECT_EQ(testing::listing(folder.path()), "a.txt");

    // Without an expected identity there is nothing to compare, yet a missing source is still
    // reported as such.
    EXPECT_EQ(renameError([&] { (void)renamer.rename(folder / "gone.txt", "Note", std::nullopt, Marking::markRenamed); }),
        RenameError::sourceMissing());

    // Another file turns up under the new name right after the rename: it is renamed back.
    testing::FakeFileOperations files;
    // Answers for the new name alone. The check before the rename looks at "a.txt" and gets the
    // true status, so the mismatch appears once the file has moved.
    files.onStatus = [&](const std::filesystem::path& path, FileStatus& out) -> std::optional<int> {
        if (path.filename() != "Note.txt")
            return std::nullopt;
        const int error = FileOperations::system().status(path, out);
        // The real status is read first and then shifted, so the other fields stay plausible and
        // the inode alone differs.
        out.inode += 1;
        return error;
    };
    Renamer watched;
    watched.files = &files;
    EXPECT_EQ(renameError([&] { (void)watched.rename(file, "Note", identity, Marking::markRenamed); }), RenameError::identityMismatch());
    // The old name is back, and the next line shows that the file carries no marker from the
    // failed attempt.
    EXPECT_EQ(testing::listing(folder.path()), "a.txt");
    EXPECT_FALSE(ProcessedMarker::isMarked(file));
}

TEST_F(RenamerTest, PassesOnRenameFailures)
{
    const auto file = testing::writeFile(folder, "a.txt");
    // ENOENT from the rename call means the file vanished after the earlier checks, so it is
    // reported as a missing source. Other errno values are passed on unchanged.
    const struct {
        int error;
        RenameError expected;
    } cases[] = {
        { ENOENT, RenameError::sourceMissing() },
        { EACCES, RenameError::system(EACCES) },
        { EROFS, RenameError::system(EROFS) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        testing::FakeFileOperations files;
        files.onRename = [&](const auto&, const auto&) -> std::optional<int> { return c.error; };
        Renamer failing;
        failing.files = &files;
        EXPECT_EQ(renameError([&] { (void)failing.rename(file, "Note", std::nullopt, Marking::markRenamed); }), c.expected);
    }
}

TEST_F(RenamerTest, FallsBackToLinkAndUnlinkWhereExclusiveRenameIsRefused)
{
    testing::FakeFileOperations files;
    // EINVAL is what Linux gives when a file system does not support renaming without replacement.
    // The renamer then links the new name and unlinks the old one, which also cannot overwrite a
    // file.
    files.onRename = [](const auto&, const auto&) -> std::optional<int> { return EINVAL; };
    Renamer renamerOnNfs;
    renamerOnNfs.files = &files;

    testing::writeFile(folder, "Note.txt", "taken");
    const auto file = testing::writeFile(folder, "a.txt", "mine");
    const auto identity = FileIdentity::of(file);
    const RenameResult result = renamerOnNfs.rename(file, "Note", identity, Marking::leaveUnmarked);
    EXPECT_EQ(result.to, folder / "Note 2.txt");
    EXPECT_FALSE(result.marked);
    EXPECT_EQ(testing::listing(folder.path()), "Note 2.txt|Note.txt");
    EXPECT_EQ(testing::contentOf(folder / "Note.txt"), "taken");
    // A hard link refers to the same inode, so the identity survives the fallback; a copy would
    // have a new one.
    EXPECT_EQ(FileIdentity::of(result.to), identity);
    struct stat st {};
    ASSERT_EQ(::stat(result.to.c_str(), &st), 0);
    // One link left means that the old name was really removed.
    EXPECT_EQ(st.st_nlink, 1U);
    // At least two links: the one for "Note.txt" fails on the taken name, the one for "Note 2.txt"
    // succeeds.
    EXPECT_GE(files.links, 2);

    // The old name cannot be removed: the new link goes again, the file keeps one name.
    files.onUnlink = [&](const std::filesystem::path& path) -> std::optional<int> {
        // Refuses to remove the old name but lets other unlinks through, since the renamer needs
        // one to take back the link "Lettre.txt".
        if (path == result.to)
            return EPERM;
        return std::nullopt;
    };
    EXPECT_EQ(renameError([&] { (void)renamerOnNfs.rename(result.to, "Lettre", std::nullopt, Marking::leaveUnmarked); }),
        RenameError::system(EPERM));
    EXPECT_EQ(testing::listing(folder.path()), "Note 2.txt|Note.txt");
    ASSERT_EQ(::stat(result.to.c_str(), &st), 0);
    // Back to one link: the attempt left no second name for the same file.
    EXPECT_EQ(st.st_nlink, 1U);
}

TEST_F(RenamerTest, AMarkerThatCannotBeWrittenLeavesTheRenameStanding)
{
    testing::FakeFileOperations files;
    // Marking comes after the move, so a volume without extended attributes costs the marker, not
    // the rename. The caller learns of it through the marked flag.
    files.onSetAttribute = [](const auto&) -> std::optional<int> { return ENOTSUP; };
    Renamer plainVolume;
    plainVolume.files = &files;
    const auto file = testing::writeFile(folder, "a.txt");
    const RenameResult result = plainVolume.rename(file, "Note", std::nullopt, Marking::markRenamed);
    EXPECT_FALSE(result.marked);
    EXPECT_EQ(testing::listing(folder.path()), "Note.txt");

    const RenameResult unmarked = renamer.rename(result.to, "Lettre", std::nullopt, Marking::leaveUnmarked);
    EXPECT_FALSE(unmarked.marked);
    EXPECT_FALSE(ProcessedMarker::isMarked(unmarked.to));
}

// Adds the undo service to the rename fixture, so a test can rename a file for real before taking
// it back.
class UndoTest : public RenamerTest {
protected:
    UndoService undo;
};

TEST_F(UndoTest, GivesTheNameBackAndMarksTheFile)
{
    const auto file = testing::writeFile(folder, "IMG_1.jpg", "photo");
    const RenameResult result = renamer.rename(file, "Plage", std::nullopt, Marking::markRenamed);
    // Undo gets the current path, the old name and the identity that the rename returned, which
    // ties the request to the file that was renamed.
    const auto back = undo.undo(result.to, "IMG_1.jpg", result.identity);
    EXPECT_EQ(back, file);
    EXPECT_EQ(testing::listing(folder.path()), "IMG_1.jpg");
    if (testing::supportsUserAttributes(folder.path())) {
        const auto marker = ProcessedMarker::read(back);
        ASSERT_TRUE(marker);
        // The marker is rewritten, not removed: it now says undone and still holds the original
        // name.
        EXPECT_EQ(marker->state, ProcessedMarker::State::undone);
        EXPECT_EQ(marker->originalName, "IMG_1.jpg");
    }
}

TEST_F(UndoTest, Refusals)
{
    const auto file = testing::writeFile(folder, "Plage.jpg");
    // The names that cannot be a single folder entry: empty, the two dot entries, one with a slash
    // and one with a null byte. The explicit length 7 keeps the text after the null, which would
    // otherwise end the string at "a".
    for (std::string_view name : { std::string_view(""), std::string_view("."), std::string_view(".."),
             std::string_view("a/b.jpg"), std::string_view("a\0b.jpg", 7) }) {
        SCOPED_TRACE(::testing::PrintToString(std::string(name)));
        EXPECT_EQ(renameError([&] { (void)undo.undo(file, name, std::nullopt); }), RenameError::invalidName());
    }

    testing::writeFile(folder, "IMG_1.jpg", "other");
    // Undo wants exactly the old name, so a taken one is an error; it does not look for a free
    // number as a rename does.
    EXPECT_EQ(renameError([&] { (void)undo.undo(file, "IMG_1.jpg", std::nullopt); }), RenameError::targetExists());
    EXPECT_EQ(testing::contentOf(folder / "IMG_1.jpg"), "other");
    EXPECT_TRUE(std::filesystem::exists(file));

    FileIdentity other = *FileIdentity::of(file);
    other.device += 1;
    // "IMG_2.jpg" is free, so the refusal comes from the changed device number and not from a
    // collision.
    EXPECT_EQ(renameError([&] { (void)undo.undo(file, "IMG_2.jpg", other); }), RenameError::identityMismatch());
    EXPECT_EQ(renameError([&] { (void)undo.undo(folder / "gone.jpg", "IMG_2.jpg", std::nullopt); }),
        RenameError::sourceMissing());

    testing::FakeFileOperations files;
    files.onRename = [](const auto&, const auto&) -> std::optional<int> { return ENOENT; };
    const UndoService vanishing { &files };
    // Here ENOENT from the rename call stays a system error, unlike in Renamer, which turns it
    // into sourceMissing.
    EXPECT_EQ(renameError([&] { (void)vanishing.undo(file, "IMG_2.jpg", std::nullopt); }), RenameError::system(ENOENT));
    EXPECT_EQ(testing::listing(folder.path()), "IMG_1.jpg|Plage.jpg");
}

TEST_F(UndoTest, AnotherFileFoundUnderTheOldNameIsRenamedBack)
{
    const auto file = testing::writeFile(folder, "Plage.jpg", "photo");
    const auto identity = FileIdentity::of(file);
    testing::FakeFileOperations files;
    // Distorts the status under the restored name, so the check before the move passes and the one
    // after it fails.
    files.onStatus = [](const std::filesystem::path& path, FileStatus& out) -> std::optional<int> {
        if (path.filename() != "IMG_1.jpg")
            return std::nullopt;
        const int error = FileOperations::system().status(path, out);
        out.inode += 1;
        return error;
    };
    const UndoService watched { &files };
    EXPECT_EQ(renameError([&] { (void)watched.undo(file, "IMG_1.jpg", identity); }), RenameError::identityMismatch());
    EXPECT_EQ(testing::listing(folder.path()), "Plage.jpg");
    // The same file, not just the same name, is back in place, and the next line shows that it was
    // not marked as undone.
    EXPECT_EQ(FileIdentity::of(file), identity);
    EXPECT_FALSE(ProcessedMarker::isMarked(file));
}

} // namespace
} // namespace lumaro

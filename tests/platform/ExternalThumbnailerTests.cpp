/*
 * Installs small shell scripts as desktop thumbnailer entries in temporary data folders, looks
 * them up by MIME type and runs them on real files. The splitting of an Exec line is tested first,
 * without any process. The other tests follow one path: install an entry, find it with
 * forMimeType, then call run and look at the returned bytes or at the traces the script left on
 * disk. Entries must be installed before the lookup, which picks them up from those folders.
 */
#include "platform/ExternalThumbnailer.h"

#include "support/FileTestHelpers.h"
#include "support/ThumbnailerFixtures.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sstream>
#include <thread>

namespace lumaro {
namespace {

using Arguments = std::vector<std::string>;

using testing::contentOf;

TEST(ExternalThumbnailerExec, SplitsAsDesktopEntriesQuote)
{
    // Quotes group words and are removed, and inside them a backslash protects a quote, a
    // backslash or a dollar sign. An empty pair of quotes still counts as an argument, while a
    // quote left open refuses the whole line instead of giving the part read so far. Field codes
    // such as %o stay as they are at this stage.
    const struct {
        const char* label;
        const char* exec;
        std::optional<Arguments> arguments;
    } cases[] = {
        { "plain", "/usr/bin/thumb -s %s %u %o", Arguments { "/usr/bin/thumb", "-s", "%s", "%u", "%o" } },
        { "runs of spaces", "  thumb   %i  ", Arguments { "thumb", "%i" } },
        { "quoted with space", R"(thumb "--title=a b" %o)", Arguments { "thumb", "--title=a b", "%o" } },
        { "escapes inside quotes", R"(thumb "a\"b\\c\$d")", Arguments { "thumb", R"(a"b\c$d)" } },
        { "empty quoted argument", R"(thumb "" %o)", Arguments { "thumb", "", "%o" } },
        { "unterminated quote", R"(thumb "abc)", std::nullopt },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ExternalThumbnailer::splitExec(row.exec), row.arguments);
    }
}

class InstalledThumbnailers : public ::testing::Test {
protected:
    testing::TestDataFolders data;
};

TEST_F(InstalledThumbnailers, FindsTheEntryForTheMimeTypeWithHomeBeforeSystem)
{
    // The wanted type comes second in the list, so a lookup that compares only the first type, or
    // the whole string, would fail.
    data.installThumbnailer(data.system(), "office", "application/x-other;application/vnd.oasis.opendocument.spreadsheet;",
        "%i %o", "exit 0");
    auto found = ExternalThumbnailer::forMimeType("application/vnd.oasis.opendocument.spreadsheet");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->arguments.back(), "%o");
    // One word for the command itself plus the two field codes; the codes are still unexpanded in
    // the result.
    EXPECT_EQ(found->arguments.size(), 3u);
    // MIME types compare without case.
    EXPECT_TRUE(ExternalThumbnailer::forMimeType("Application/Vnd.Oasis.Opendocument.Spreadsheet"));
    EXPECT_FALSE(ExternalThumbnailer::forMimeType("application/pdf"));

    // The same entry name in the user's folder hides the system's, even for other types.
    data.installThumbnailer(data.home(), "office", "application/pdf;", "-s %s %u %o", "exit 0");
    // The user's entry handles only PDF, yet the spreadsheet type is no longer found: hiding goes
    // by entry name, before types are compared.
    EXPECT_FALSE(ExternalThumbnailer::forMimeType("application/vnd.oasis.opendocument.spreadsheet"));
    found = ExternalThumbnailer::forMimeType("application/pdf");
    ASSERT_TRUE(found);
    // The command word, then -s, %s, %u and %o.
    EXPECT_EQ(found->arguments.size(), 5u);
}

TEST_F(InstalledThumbnailers, SkipsAnEntryWhoseTryExecIsMissing)
{
    // The last argument is the entry's TryExec. The first program does not exist, so its entry is
    // passed over although the type matches. The second entry has another name, so it joins the
    // first instead of replacing it, and its bare "sh" shows that a program need not be given by
    // full path.
    data.installThumbnailer(data.system(), "a-missing", "application/pdf;", "%o", "exit 0", "/nonexistent/thumbnailer");
    EXPECT_FALSE(ExternalThumbnailer::forMimeType("application/pdf"));
    data.installThumbnailer(data.system(), "b-present", "application/pdf;", "%o", "exit 0", "sh");
    EXPECT_TRUE(ExternalThumbnailer::forMimeType("application/pdf"));
}

TEST_F(InstalledThumbnailers, RunsTheCommandWithItsFieldCodesAndReadsItsOutput)
{
    const auto seen = data.scratch() / "arguments.txt";
    // The script notes the size, the URI and its working folder, one on each line, then copies the
    // input path to the output path. What run returns must therefore equal the content of the
    // file.
    data.installThumbnailer(data.system(), "copy", "application/pdf;", "%s %u %i %o",
        "printf '%s\\n' \"$1\" \"$2\" \"$(pwd)\" > '" + seen.string() + "'\ncat \"$3\" > \"$4\"");
    // The blank, the apostrophe and the accent check that the path reaches the script as one
    // argument and that the URI is escaped.
    const auto file = data.scratch() / "rapport d'été.pdf";
    testing::writeFile(file, "contenu du fichier");
    const auto thumbnailer = ExternalThumbnailer::forMimeType("application/pdf");
    ASSERT_TRUE(thumbnailer);

    EXPECT_EQ(thumbnailer->run(file, 1600, {}), "contenu du fichier");
    std::istringstream lines(contentOf(seen));
    std::string size, uri, folder;
    std::getline(lines, size);
    std::getline(lines, uri);
    std::getline(lines, folder);
    EXPECT_EQ(size, "1600");
    EXPECT_TRUE(uri.starts_with("file:///")) << uri;
    EXPECT_EQ(uri.find(' '), std::string::npos) << uri;
    EXPECT_TRUE(uri.ends_with(".pdf")) << uri;
    // It ran in a scratch folder of its own, removed afterwards.
    EXPECT_NE(folder, std::filesystem::current_path().string());
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(InstalledThumbnailers, AFailedOrSilentCommandGivesNothing)
{
    const auto file = data.scratch() / "a.pdf";
    testing::writeFile(file, "x");
    const struct {
        const char* label;
        const char* script;
    } cases[] = {
        { "exits with an error after writing", "echo image > \"$1\"; exit 3" },
        { "writes nothing", "exit 0" },
        { "writes an empty file", ": > \"$1\"" },
    };
    // Each round installs under the same entry name, so the lookup has to be repeated to get the
    // new script.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        data.installThumbnailer(data.system(), "t", "application/pdf;", "%o", row.script);
        const auto thumbnailer = ExternalThumbnailer::forMimeType("application/pdf");
        ASSERT_TRUE(thumbnailer);
        // In the first row an output file does exist, but exit code 3 rules it out. In the other
        // two the exit code is 0 and the output is absent or empty.
        EXPECT_FALSE(thumbnailer->run(file, 1600, {}));
    }
    // Here the program cannot even be started. The extra parentheses keep the macro from splitting
    // its argument at the commas inside the braces.
    EXPECT_FALSE((ExternalThumbnailer { { "/nonexistent/program", "%o" } }.run(file, 1600, {})));
}

TEST_F(InstalledThumbnailers, AStopKillsTheCommandAndReapsIt)
{
    const auto pidFile = data.scratch() / "pid";
    const auto late = data.scratch() / "late";
    // The script writes its process number first, then sleeps. The image and the "late" file would
    // come only after 30 seconds, so "late" tells whether the script outlived the stop.
    data.installThumbnailer(data.system(), "slow", "application/pdf;", "%o",
        "echo $$ > '" + pidFile.string() + "'\nsleep 30\necho image > \"$1\"\ntouch '" + late.string() + "'");
    const auto file = data.scratch() / "a.pdf";
    testing::writeFile(file, "x");
    const auto thumbnailer = ExternalThumbnailer::forMimeType("application/pdf");
    ASSERT_TRUE(thumbnailer);

    std::stop_source stop;
    // run blocks the test's own thread, so the stop has to come from another. The shell creates
    // the file before it writes the number, hence the wait for content and not just for the file.
    std::jthread stopper([&] {
        // Stop once the command is surely running.
        while (!std::filesystem::exists(pidFile) || contentOf(pidFile).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop.request_stop();
    });
    EXPECT_FALSE(thumbnailer->run(file, 1600, stop.get_token()));
    stopper.join();
    const pid_t child = std::stoi(contentOf(pidFile));
    // Killed and already reaped: the process is gone, not a zombie.
    EXPECT_EQ(::kill(child, 0), -1);
    // ESRCH means no such process. For a zombie, kill with signal 0 would still succeed.
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(std::filesystem::exists(late));
}

TEST_F(InstalledThumbnailers, ASymbolicLinkIsNotFollowed)
{
    // This script copies its input, so following the link would return "secret" and fail the check
    // below.
    data.installThumbnailer(data.system(), "copy", "application/pdf;", "%i %o", "cat \"$1\" > \"$2\"");
    const auto target = data.scratch() / "secret.txt";
    testing::writeFile(target, "secret");
    const auto link = data.scratch() / "lien.pdf";
    std::filesystem::create_symlink(target, link);
    const auto thumbnailer = ExternalThumbnailer::forMimeType("application/pdf");
    ASSERT_TRUE(thumbnailer);
    EXPECT_FALSE(thumbnailer->run(link, 1600, {}));
}

} // namespace
} // namespace lumaro

// The reading worker's client on a stand-in worker that misbehaves on purpose (see
// tests/helpers/lumaro-standin-reader.cpp): every fault costs one file, and the next file is
// read by a fresh worker.
#include "extraction/ReaderProcess.h"

#include "extraction/SummarizerError.h"
#include "platform/CancellationError.h"
#include "support/FileTestHelpers.h"
#include "support/ProcessTestHelpers.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace lumaro {
namespace {

using namespace std::chrono_literals;

// The collected log lines, safe to read while the client writes them.
struct Log {
    // Guards lines; the callback made in configuration() takes it as well before adding a line.
    std::mutex mutex;
    std::vector<std::string> lines;
    [[nodiscard]] std::vector<std::string> copy()
    {
        const std::lock_guard lock(mutex);
        return lines;
    }
    void clear()
    {
        const std::lock_guard lock(mutex);
        lines.clear();
    }
    // Searches a copy and takes no lock itself: copy() locks the mutex, and std::mutex cannot be
    // locked twice by the same thread.
    [[nodiscard]] bool mentions(const std::string& text)
    {
        for (const auto& line : copy()) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

class ReaderProcessTest : public ::testing::Test {
protected:
    // The log callback keeps a pointer to the fixture, so a client must not outlive the test that
    // made it. The default deadline is long enough to stay out of the way of tests that are not
    // about it.
    ReaderProcess::Configuration configuration(std::chrono::milliseconds deadline = 60s)
    {
        ReaderProcess::Configuration result;
        result.command = { LUMARO_STANDIN_READER };
        result.deadline = deadline;
        result.log = [this](std::string_view line) {
            const std::lock_guard lock(log.mutex);
            log.lines.emplace_back(line);
        };
        return result;
    }
    // The stand-in's process id, from the first line of its summary.
    static pid_t readerOf(const ContentSummary& summary)
    {
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value; the next line therefore has to cope with the empty case itself.
        EXPECT_FALSE(summary.lines.empty());
        // Skips the four characters before the number, and stoi stops at the first non-digit: four
        // characters followed by 4711 give 4711. An empty summary gives 0.
        return summary.lines.empty() ? 0 : std::stoi(summary.lines.front().substr(4));
    }
    // Returns the case of the error that the read ends with, after checking that it names the file
    // asked for. An exception of another type passes through and fails the test.
    static SummarizerError::Case failureOf(const ReaderProcess& client, const std::filesystem::path& file)
    {
        try {
            (void)client.summarize(file);
        } catch (const SummarizerError& error) {
            EXPECT_EQ(error.file(), file);
            return error.errorCase();
        }
        ADD_FAILURE() << "no error for " << file;
        // Reached only when no error came. The callers expect unreadable, so this value fails
        // their comparison too.
        return SummarizerError::Case::unsupportedType;
    }

    // The tests write no files here; they only pass names under this folder to the client.
    testing::TemporaryFolder folder;
    Log log;
};

TEST_F(ReaderProcessTest, TheWorkerStaysForTheFilesThatFollowAndAnswersAsItRead)
{
    const ReaderProcess client(configuration());
    // The worker is started by the first read, not by the constructor.
    EXPECT_FALSE(client.workerId());
    const auto first = client.summarize(folder / "file1.txt");
    EXPECT_EQ(first.lines.at(1), (folder / "file1.txt").string());
    EXPECT_EQ(first.kind, ContentSummary::Kind::document);
    const pid_t worker = readerOf(first);
    EXPECT_EQ(client.workerId(), worker);
    EXPECT_EQ(readerOf(client.summarize(folder / "file2.txt")), worker);
}

TEST_F(ReaderProcessTest, EachFaultOfTheWorkerCostsOneFileAndTheNextFileGetsAFreshWorker)
{
    struct Row {
        const char* file;
        const char* why; // in the log
        // Rows that leave this out get 60 s. The two that run into the deadline set 2 s, which
        // keeps the test short.
        std::chrono::milliseconds deadline = 60s;
    };
    // Every row ends in the same unreadable error, so the log text is what tells one cause from
    // another.
    const std::vector<Row> rows {
        { "crash.pdf", "signal 6" },
        { "memory.pdf", "signal 6" },
        { "cpu.pdf", "signal 24" },
        { "hang.pdf", "deadline", 2s },
        { "chatter.pdf", "deadline", 2s },
        { "flood.pdf", "size limit" },
        { "stranger.pdf", "another request" },
        { "garbage.pdf", "not an answer" },
        { "twice.pdf", "more than one answer" },
        { "exit.pdf", "closed its output" },
        { "deep.pdf", "not an answer" },
        { "float.pdf", "not an answer" },
        // Noticed when it ends, though a child of its holds its output.
        { "orphan.pdf", "ended without answering" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // Several rows look for the same text, such as "not an answer"; a line left from an
        // earlier row would satisfy a later one.
        log.clear();
        const ReaderProcess client(configuration(row.deadline));
        // A good read first, so that a worker is already running and its process id is known when
        // the fault comes.
        const pid_t before = readerOf(client.summarize(folder / "file-before.txt"));
        EXPECT_EQ(failureOf(client, folder / row.file), SummarizerError::Case::unreadable);
        // Checked without waiting: the faulty worker must be gone by the time the error reaches
        // the caller.
        EXPECT_FALSE(testing::isRunning(before));
        EXPECT_FALSE(client.workerId());
        EXPECT_TRUE(log.mentions(row.why)) << ::testing::PrintToString(log.copy());
        const pid_t after = readerOf(client.summarize(folder / "file-after.txt"));
        EXPECT_NE(after, before);
    }
}

TEST_F(ReaderProcessTest, AStopRequestKillsTheWorkerAndCancelsTheRead)
{
    std::stop_source stop;
    auto settings = configuration();
    // The stand-in says so on its standard error once it has the file and hangs.
    settings.log = [&stop](std::string_view line) {
        // Stopping on this line puts the request in the middle of the read, with no guess about
        // timing.
        if (line.find("hanging") != std::string_view::npos)
            stop.request_stop();
    };
    const ReaderProcess client(settings);
    const pid_t before = readerOf(client.summarize(folder / "file1.txt"));
    EXPECT_THROW((void)client.summarize(folder / "hang.pdf", stop.get_token()), CancellationError);
    EXPECT_FALSE(testing::isRunning(before));

    // Asked before anything is sent, the worker is left as it is.
    const pid_t fresh = readerOf(client.summarize(folder / "file2.txt"));
    // This read was given no token, so the stop already requested does not touch it; it only
    // brings up a new worker for the check that follows.
    EXPECT_NE(fresh, before);
    EXPECT_THROW((void)client.summarize(folder / "file3.txt", stop.get_token()), CancellationError);
    EXPECT_EQ(client.workerId(), fresh);
}

TEST_F(ReaderProcessTest, TheWorkersStandardErrorGoesToTheLogWithoutBlockingIt)
{
    const ReaderProcess client(configuration());
    const auto summary = client.summarize(folder / "noisy.txt");
    EXPECT_EQ(summary.lines.at(1), (folder / "noisy.txt").string());
    EXPECT_TRUE(log.mentions("lumaro-reader: stand-in: done"));
    EXPECT_FALSE(log.mentions("dropped"));
}

TEST_F(ReaderProcessTest, AWorkerThatPrintsWithoutEndIsCutOffInTheLog)
{
    const ReaderProcess client(configuration(2s));
    EXPECT_EQ(failureOf(client, folder / "chatter.pdf"), SummarizerError::Case::unreadable);
    const auto lines = log.copy();
    EXPECT_TRUE(log.mentions("further output for this file dropped"));
    // The limit covers everything logged, the notice about dropped output included.
    EXPECT_LE(lines.size(), 1002u);
}

TEST_F(ReaderProcessTest, AWorkerThatCannotStartIsLoggedOnceAndEveryFileFailsAsUnreadable)
{
    auto settings = configuration();
    settings.command = { (folder / "absent-reader").string() };
    const ReaderProcess client(settings);
    for (const char* name : { "file1.txt", "file2.txt" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf(client, folder / name), SummarizerError::Case::unreadable);
    }
    // Two files failed but one line was logged: the caller gets an error for each file, the log
    // only the first.
    EXPECT_EQ(log.copy().size(), 1u);
    EXPECT_TRUE(log.mentions("unavailable"));
}

TEST_F(ReaderProcessTest, APathThatIsNotUtf8IsRefusedBeforeAnythingIsSent)
{
    const ReaderProcess client(configuration());
    // In UTF-8 the byte E9 opens a three-byte sequence, and the full stop after it cannot continue
    // one, so the name is invalid.
    EXPECT_EQ(failureOf(client, folder / "relev\xE9.txt"), SummarizerError::Case::unreadable);
    EXPECT_FALSE(client.workerId());
}

TEST_F(ReaderProcessTest, NoWorkerIsLeftOnceTheClientIsGone)
{
    // Lives outside the block so that the process id can still be checked after the client's
    // destructor has run.
    pid_t worker = 0;
    {
        const ReaderProcess client(configuration());
        worker = readerOf(client.summarize(folder / "file1.txt"));
        // Shows that the worker outlives the read, so its absence after the block is the
        // destructor's doing.
        EXPECT_TRUE(testing::isRunning(worker));
    }
    EXPECT_FALSE(testing::isRunning(worker));
}

} // namespace
} // namespace lumaro

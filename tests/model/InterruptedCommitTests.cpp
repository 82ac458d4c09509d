// A commit in a child process ended by the fault hook at each of its steps, then a fresh
// coordinator on the same store and folder: no file is lost, none is renamed twice and
// every record is settled.
#include "appsupport/CommitFixtures.h"
#include "appsupport/Coordinator.h"
#include "appsupport/JournalParts.h"

#include "files/ProcessedMarker.h"
#include "model/CommitFaultHook.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace lumaro {
namespace {

using testing::Coordinator;
using testing::placeFile;

struct ChildRun {
    int exitStatus = -1; // -1 when it did not exit on its own
    std::string output;
    std::string errors; // its standard error, shown when it ends unexpectedly
};

// Runs the commit helper on the coordinator's store with LUMARO_TEST_ABORT_AT set to abortAt
// (and unset without it); its standard output and error go to files beside the store. The
// store admits one process at a time, so the coordinator is closed first.
ChildRun commitInChild(Coordinator& coordinator, const std::filesystem::path& file, const std::string& baseName,
    const std::optional<std::string>& abortAt)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with("LUMARO_TEST_ABORT_AT="))
            environment.emplace_back(*entry);
    if (abortAt)
        environment.push_back("LUMARO_TEST_ABORT_AT=" + *abortAt);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> arguments { LUMARO_COMMIT_HELPER, coordinator.storeFile().string(), file.string(),
        baseName };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    coordinator.close();
    const std::filesystem::path outputFile = coordinator.root() / "child-output.txt";
    const std::filesystem::path errorFile = coordinator.root() / "child-errors.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = testing::contentOf(outputFile);
    run.errors = testing::contentOf(errorFile);
    return run;
}

TEST(InterruptedCommit, TheNextStartSettlesWhatACommitEndedAtEachStepLeft)
{
    const struct {
        const char* label;
        std::optional<std::string> abortAt;
        const char* statusLeft; // what the child leaves on disk
        const char* statusSettled;
        const char* fileName; // where the file is at the end
    } cases[] = {
        { "no fault", std::nullopt, "done", "done", "Facture mars 2.pdf" },
        { "after the pending save", "after-pending-save", "pending", "failed", "IMG_1234.pdf" },
        { "after the rename", "after-rename", "pending", "done", "Facture mars 2.pdf" },
        { "after the final save", "after-final-save", "done", "done", "Facture mars 2.pdf" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Coordinator coordinator;
        const std::filesystem::path folder = coordinator.addFolder("Téléchargements", true)->path();
        placeFile(folder, "Facture mars.pdf", "déjà là");
        const auto file = placeFile(folder, "IMG_1234.pdf", "la facture");
        const auto identity = FileIdentity::of(file);

        const ChildRun run = commitInChild(coordinator, file, "Facture mars", c.abortAt);
        ASSERT_EQ(run.exitStatus, c.abortAt ? commitFaultExitStatus : 0) << run.errors;
        if (!c.abortAt) {
            EXPECT_EQ(run.output, "committed Facture mars 2.pdf\n");
        }

        coordinator.restart();
        auto records = coordinator.context().fetchRecords();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records.front()->statusRaw(), c.statusLeft);

        QCoro::waitFor(testing::JournalParts(coordinator.context()).journal().recoverInterruptedRenames());
        // And once more at the start after that: nothing changes any more.
        coordinator.restart();
        QCoro::waitFor(testing::JournalParts(coordinator.context()).journal().recoverInterruptedRenames());
        coordinator.restart();
        records = coordinator.context().fetchRecords();
        ASSERT_EQ(records.size(), 1U);
        const RenameRecord& record = *records.front();
        EXPECT_EQ(record.statusRaw(), c.statusSettled);
        EXPECT_EQ(record.newName(), c.fileName);
        EXPECT_EQ(record.originalName(), "IMG_1234.pdf");
        EXPECT_EQ(record.identity(), identity);
        EXPECT_EQ(record.errorMessage(),
            std::string(c.statusSettled) == "failed" ? std::optional<std::string>("Interrompu") : std::nullopt);

        std::vector<std::string> expectedNames { "Facture mars.pdf", c.fileName };
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(testing::listing(folder), expectedNames[0] + "|" + expectedNames[1]);
        EXPECT_EQ(testing::contentOf(folder / c.fileName), "la facture");
        EXPECT_EQ(testing::contentOf(folder / "Facture mars.pdf"), "déjà là");
        if (testing::supportsUserAttributes(folder)) {
            const auto marker = ProcessedMarker::read(folder / c.fileName);
            if (std::string(c.statusSettled) == "done") {
                ASSERT_TRUE(marker);
                EXPECT_EQ(marker->state, ProcessedMarker::State::renamed);
                EXPECT_EQ(marker->originalName, "IMG_1234.pdf");
            } else {
                EXPECT_FALSE(marker);
            }
        }
    }
}

} // namespace
} // namespace lumaro

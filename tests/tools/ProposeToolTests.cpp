// The propose tool, run as the application runs it: a child process on real files, its
// output read line by line.
#include "files/PipelineOutcome.h"
#include "support/TemporaryFolder.h"
#include "support/ZipWriter.h"
#include "text/Json.h"
#include "text/Unicode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumaro {
namespace {

struct ToolRun {
    int status = -1; // exit status; -1 when killed or not started
    std::string output;
    [[nodiscard]] std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
            result.push_back(output.substr(start, end - start));
            start = end + 1;
        }
        return result;
    }
};

// Runs the tool with a time limit, capturing its standard output.
ToolRun runTool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv { LUMARO_PROPOSE_TOOL };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& argument : argv)
        args.push_back(argument.data());
    args.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    ToolRun run;
    if (spawned != 0) {
        close(pipeFds[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd fd { pipeFds[0], POLLIN, 0 };
        if (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got > 0)
            run.output.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR && errno != EAGAIN)
            break;
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void writeMail(const std::filesystem::path& file, const std::string& subject)
{
    testing::writeFile(file, "From: Alice Martin <alice@example.org>\r\nSubject: " + subject
            + "\r\nDate: Mon, 2 Mar 2026 09:30:00 +0100\r\n\r\nBonjour Bob,\r\nTu es invité au séminaire annuel.\r\n");
}

TEST(ProposeTool, PrintsOneJsonLinePerFileAndGoesOnAfterErrors)
{
    const testing::TemporaryFolder folder;
    const auto mail = folder / "message.eml";
    writeMail(mail, "Invitation au séminaire annuel");
    const auto archive = folder / "archive.zip";
    testing::ZipWriter {}.add("a.txt", "bonjour").write(archive);
    const auto missing = folder / "absent.eml";
    const auto latin1 = folder / "relev\xE9.eml";
    writeMail(latin1, "Relevé");

    const ToolRun run = runTool({ "--json", archive.string(), mail.string(), missing.string(), latin1.string() });
    EXPECT_EQ(run.status, 1);
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 4u) << run.output;
    std::vector<Json> objects;
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(text::isValidUtf8(line));
        objects.push_back(json::parse(line));
    }

    EXPECT_EQ(objects[0].dump(), Json({ { "file", archive.string() },
                                     { "error", { { "type", "unsupportedType" },
                                                    { "description", "unsupportedType(\"application/zip\")" } } } })
                                     .dump());

    EXPECT_EQ(objects[1]["file"], mail.string());
    ASSERT_TRUE(objects[1].contains("proposal")) << lines[1];
    const auto decoded = PipelineOutcome::fromJson(objects[1]);
    ASSERT_TRUE(decoded.asProposal());
    EXPECT_EQ(decoded.asProposal()->url, mail);
    EXPECT_TRUE(decoded.asProposal()->identity);
    EXPECT_EQ(decoded.asProposal()->summary.kind, ContentSummary::Kind::email);

    EXPECT_EQ(objects[2]["error"]["type"], "unreadable");
    EXPECT_EQ(objects[3]["error"]["type"], "unreadable");
    EXPECT_EQ(objects[3]["file"], text::repairedUtf8(latin1.string()));
}

TEST(ProposeTool, ExitsWithZeroWhenEveryFileWasRead)
{
    const testing::TemporaryFolder folder;
    const auto mail = folder / "message.eml";
    writeMail(mail, "Invitation au séminaire annuel");
    const auto same = folder / "2026-03-02 Invitation au séminaire annuel.eml";
    writeMail(same, "Invitation au séminaire annuel");

    const ToolRun run = runTool({ "--template", "{title} ({original})", "--json", mail.string(), same.string() });
    EXPECT_EQ(run.status, 0);
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 2u) << run.output;
    const Json first = json::parse(lines[0]);
    ASSERT_TRUE(first.contains("proposal")) << lines[0];
    const Json& proposal = first["proposal"];
    EXPECT_EQ(proposal["baseName"].get<std::string>(), proposal["title"].get<std::string>() + " (message)");

    // Under the default pattern this name is already the proposal, unless a model is answering.
    const ToolRun again = runTool({ "--json", same.string() });
    const Json second = json::parse(again.lines().at(0));
    if (second.contains("proposal") && second["proposal"]["source"] == "model")
        GTEST_SKIP() << "a local model server gave its own title";
    ASSERT_TRUE(second.contains("nothing")) << again.output;
    EXPECT_EQ(second["nothing"]["reason"], "Nom identique");
    EXPECT_EQ(second["nothing"]["summary"]["kind"], "email");
}

TEST(ProposeTool, PrintsReadableLinesAndRefusesAWrongCommandLine)
{
    const testing::TemporaryFolder folder;
    const auto mail = folder / "message.eml";
    writeMail(mail, "Invitation au séminaire annuel");
    const ToolRun run = runTool({ (folder / "x.zip").string(), mail.string() });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("erreur : unsupportedType(\"application/zip\")"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nom actuel : message.eml"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nom proposé : "), std::string::npos) << run.output;

    for (const auto& arguments : { std::vector<std::string> {}, std::vector<std::string> { "--json" },
             std::vector<std::string> { "--inconnu", mail.string() }, std::vector<std::string> { mail.string(), "--template" } }) {
        SCOPED_TRACE(arguments.size());
        const ToolRun refused = runTool(arguments);
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(refused.output.empty());
    }
}

} // namespace
} // namespace lumaro

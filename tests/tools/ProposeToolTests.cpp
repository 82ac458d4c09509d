// The propose tool, run as the application runs it: a child process on real files, its
// output read line by line.
#include "files/PipelineOutcome.h"
#include "support/ImageFixtures.h"
#include "support/LoopbackHttpServer.h"
#include "support/OpenAiAnswers.h"
#include "support/PdfWriter.h"
#include "support/TemporaryFolder.h"
#include "support/ZipWriter.h"
#include "text/Json.h"
#include "text/Unicode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to each child, so what SetUp() puts in this process's environment reaches the tool.
extern char** environ;

namespace lumaro {
namespace {

// The tool reads the application's settings: every run here sees a settings folder of the
// test's own, never the user's, whose model server is one that nothing answers (the discard
// port), so that no model server running on the machine gives the titles.
class PrivateSettingsFolder : public ::testing::Environment {
public:
    // GoogleTest calls this before the first test, so the folder is in place before any child
    // starts.
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        writeSettings(noModelServer);
    }
    [[nodiscard]] static std::filesystem::path settingsFile() { return instance->folder_ / "lumaro" / "lumaro.ini"; }
    // Replaces the whole file. The temporary stream closes at the end of its statement, so the
    // text is on disk before a child can be started. A test that writes other settings must put
    // noModelServer back, as the file is shared by the whole run.
    static void writeSettings(const std::string& text)
    {
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << text;
    }

    static constexpr const char* noModelServer = "[General]\nmodelEndpoint=http://127.0.0.1:9/v1\n";

    static PrivateSettingsFolder* instance;

private:
    testing::TemporaryFolder folder_;
};

// Registered while statics are initialised, before the tests run. GoogleTest takes ownership and
// returns the same pointer, through which the static functions find the folder.
PrivateSettingsFolder* PrivateSettingsFolder::instance
    = static_cast<PrivateSettingsFolder*>(::testing::AddGlobalTestEnvironment(new PrivateSettingsFolder));

// What one run left behind. Output captured before a timeout is kept, so a failing test can still
// show it.
struct ToolRun {
    int status = -1; // exit status; -1 when killed or not started
    std::string output;
    std::string errors;
    // Gives only lines that end in a line feed: "a\nb" yields just "a", so a last line the tool
    // failed to finish shows up as a missing one.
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

// Reads both pipes until the child closes them or the time runs out.
bool readUntilClosed(int outFd, int errFd, ToolRun& run, std::chrono::steady_clock::time_point deadline)
{
    pollfd fds[2] = { { outFd, POLLIN, 0 }, { errFd, POLLIN, 0 } };
    // In the same order as the descriptors above, so one index serves both.
    std::string* sinks[2] = { &run.output, &run.errors };
    char buffer[4096];
    // A closed pipe has its descriptor set to -1, which poll() ignores. The loop ends once both
    // are, and reading them together keeps the child from blocking on a full error pipe while the
    // test waits for output.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // Worked out anew each round, so a child that keeps writing cannot push the deadline back.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
        for (int i = 0; i < 2; ++i) {
            // A hangup without data also sets revents; the read then returns 0 and closes that
            // side.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            // Takes at most 4096 bytes a round; what remains makes the next poll() return at once.
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                fds[i].fd = -1;
        }
    }
    return true;
}

// Runs the tool with a time limit, capturing its standard output and error.
ToolRun runTool(const std::vector<std::string>& arguments)
{
    // The strings live here and args only points into them, so this vector must not change once
    // the pointers are taken.
    std::vector<std::string> argv { LUMARO_PROPOSE_TOOL };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& argument : argv)
        args.push_back(argument.data());
    // The argument list of a spawned program ends with a null pointer.
    args.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the pipes' own descriptors out of the child; the copies made by dup2
    // onto its standard output and error do not carry the flag and stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return {};
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        // The first pipe is already open at this point and would leak.
        close(outPipe[0]);
        close(outPipe[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child finds an empty standard input and cannot wait for the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go before reading starts: while one is open, the pipe does not
    // report its end and the loop would run into the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    ToolRun run;
    // On a timeout or a poll error the child is killed, so that the wait below ends.
    if (spawned == 0 && !readUntilClosed(outPipe[0], errPipe[0], run, std::chrono::steady_clock::now() + std::chrono::minutes(3)))
        kill(pid, SIGKILL);
    close(outPipe[0]);
    close(errPipe[0]);
    // Nothing was started, so there is no child to wait for; the status stays -1.
    if (spawned != 0)
        return run;
    int status = 0;
    // Collects the child even after a kill, so no zombie remains; a signal arriving here only
    // repeats the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A child ended by a signal, the kill above included, has no exit status and counts as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void writeMail(const std::filesystem::path& file, const std::string& subject)
{
    // The blank line after the date ends the headers. The date is the same in every mail, which is
    // why an expected name can begin with 2026-03-02.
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
    // A lone E9 byte is "é" in Latin-1 but not valid UTF-8; Linux allows it in a file name.
    const auto latin1 = folder / "relev\xE9.eml";
    writeMail(latin1, "Relevé");

    const ToolRun run = runTool({ "--json", archive.string(), mail.string(), missing.string(), latin1.string() });
    // One failed file is enough for status 1, even though the mail among them got its proposal.
    EXPECT_EQ(run.status, 1);
    const auto lines = run.lines();
    // Stops the test here when a line is missing, since the objects are reached by index below.
    ASSERT_EQ(lines.size(), 4u) << run.output;
    std::vector<Json> objects;
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(text::isValidUtf8(line));
        objects.push_back(json::parse(line));
    }

    // Compared as a whole, so an extra or missing field fails too.
    EXPECT_EQ(objects[0].dump(), Json({ { "file", archive.string() },
                                     { "error", { { "type", "unsupportedType" },
                                                    { "description", "unsupportedType(\"application/zip\")" } } } })
                                     .dump());

    EXPECT_EQ(objects[1]["file"], mail.string());
    ASSERT_TRUE(objects[1].contains("proposal")) << lines[1];
    // The printed line must also be readable by the application's own decoder, not just be valid
    // JSON.
    const auto decoded = PipelineOutcome::fromJson(objects[1]);
    ASSERT_TRUE(decoded.asProposal());
    EXPECT_EQ(decoded.asProposal()->url, mail);
    EXPECT_TRUE(decoded.asProposal()->identity);
    EXPECT_EQ(decoded.asProposal()->summary.kind, ContentSummary::Kind::email);

    EXPECT_EQ(objects[2]["error"]["type"], "unreadable");
    EXPECT_EQ(objects[3]["error"]["type"], "unreadable");
    // JSON text must be UTF-8, so the raw byte is shown as the replacement character; this path no
    // longer names the file on disk.
    EXPECT_EQ(objects[3]["file"], text::repairedUtf8(latin1.string()));
}

TEST(ProposeTool, ExitsWithZeroWhenEveryFileWasRead)
{
    const testing::TemporaryFolder folder;
    const auto mail = folder / "message.eml";
    writeMail(mail, "Invitation au séminaire annuel");
    // Date, then title: the name the default pattern gives this very mail, used for the second run
    // below.
    const auto same = folder / "2026-03-02 Invitation au séminaire annuel.eml";
    writeMail(same, "Invitation au séminaire annuel");

    const ToolRun run = runTool({ "--template", "{title} ({original})", "--json", mail.string(), same.string() });
    EXPECT_EQ(run.status, 0);
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 2u) << run.output;
    const Json first = json::parse(lines[0]);
    ASSERT_TRUE(first.contains("proposal")) << lines[0];
    const Json& proposal = first["proposal"];
    // The original name goes in without its extension: message.eml gives "message".
    EXPECT_EQ(proposal["baseName"].get<std::string>(), proposal["title"].get<std::string>() + " (message)");

    // Under the default pattern this name is already the proposal.
    const ToolRun again = runTool({ "--json", same.string() });
    // at() throws when nothing was printed, which fails the test instead of reading past the end.
    const Json second = json::parse(again.lines().at(0));
    ASSERT_TRUE(second.contains("nothing")) << again.output;
    EXPECT_EQ(second["nothing"]["reason"], "Nom identique");
    EXPECT_EQ(second["nothing"]["summary"]["kind"], "email");
}

TEST(ProposeTool, PrintsReadableLinesWithErrorsAsAUserSaysThem)
{
    const testing::TemporaryFolder folder;
    const auto mail = folder / "message.eml";
    writeMail(mail, "Invitation au séminaire annuel");
    const auto secret = folder / "verrou.pdf";
    ASSERT_TRUE(testing::writePdf(secret, { { testing::PdfPage { { "Secret" } } }, std::nullopt, std::nullopt, true }));
    testing::writeFile(folder / "cassé.pdf", "%PDF-1.4\nrien de plus\n");
    // Nobody writes to this named pipe, so a plain open for reading would block until runTool()
    // kills the child. The tool has to report it as unreadable instead.
    ASSERT_EQ(::mkfifo((folder / "tube.pdf").c_str(), 0600), 0);
    // The 22-byte end record of a ZIP archive with no entries. The zeros come from a counted
    // string because a literal would stop at the first one.
    testing::writeFile(folder / "x.zip", "PK\x05\x06" + std::string(18, '\0'));
    const ToolRun run = runTool({ (folder / "x.zip").string(), (folder / "absent.pdf").string(),
        (folder / "dossier absent" / "a.pdf").string(), (folder / "absent.zip").string(),
        (folder / "cassé.pdf").string(), (folder / "tube.pdf").string(), secret.string(), mail.string() });
    EXPECT_EQ(run.status, 1);
    // A name that leads nowhere is said apart from a file that is there but cannot be read.
    const char* const said[] = {
        "x.zip\n  erreur : type non pris en charge : application/zip\n",
        "absent.pdf\n  erreur : fichier introuvable\n",
        "dossier absent/a.pdf\n  erreur : fichier introuvable\n",
        "absent.zip\n  erreur : fichier introuvable\n",
        "cassé.pdf\n  erreur : fichier illisible\n",
        "tube.pdf\n  erreur : fichier illisible\n",
        "verrou.pdf\n  erreur : fichier verrouillé\n",
        "nom actuel : message.eml",
        "nom proposé : ",
    };
    for (const char* expected : said) {
        SCOPED_TRACE(expected);
        EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    }
}

// French screenshots are named with spaces, an apostrophe and accented letters; the name
// reaches the pipeline and comes back as it stands.
TEST(ProposeTool, TakesAScreenshotsNameAsItStands)
{
    const testing::TemporaryFolder folder;
    const auto capture = folder / "Capture d'écran 2026-12-19 à 10.00.00.png";
    ASSERT_TRUE(testing::writeTextPicture(capture, { "Confirmation de commande" }));
    const ToolRun run = runTool({ capture.string() });
    EXPECT_EQ(run.status, 0) << run.errors;
    // Without --json each file starts with its full path on a line of its own, and the details
    // follow indented by two spaces.
    const std::string said = capture.string() + "\n  nom actuel : Capture d'écran 2026-12-19 à 10.00.00.png\n";
    EXPECT_TRUE(run.output.starts_with(said)) << run.output;
    EXPECT_NE(run.output.find("  nom proposé : "), std::string::npos) << run.output;
}

TEST(ProposeTool, HelpAndWrongCommandLines)
{
    // The usage speaks French, as the tool's other messages do: no English word left in it.
    const ToolRun help = runTool({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.starts_with("utilisation : lumaro-propose ")) << help.output;
    for (const char* option : { "--template MOTIF", "--endpoint ADRESSE", "--model NOM", "FICHIER..." }) {
        SCOPED_TRACE(option);
        EXPECT_NE(help.output.find(option), std::string::npos) << help.output;
    }
    for (const char* english : { "usage", "PATTERN", "URL", "NAME", "FILE" }) {
        SCOPED_TRACE(english);
        EXPECT_EQ(help.output.find(english), std::string::npos) << help.output;
    }

    const std::string mail = "message.eml";
    // No file at all, an unknown option, or an option whose value is missing. All end with status
    // 2, apart from the 1 that stands for files that failed.
    const std::vector<std::string> refusedLines[] = { {}, { "--json" }, { "--inconnu", mail }, { mail, "--template" },
        { mail, "--endpoint" }, { mail, "--model" }, { "--modele=x", mail } };
    for (const auto& arguments : refusedLines) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const ToolRun refused = runTool(arguments);
        EXPECT_EQ(refused.status, 2);
        // The usage goes to the error stream here, so a program reading the output gets no stray
        // text; with --help it is the output itself.
        EXPECT_TRUE(refused.output.empty());
        EXPECT_TRUE(refused.errors.starts_with("utilisation : lumaro-propose ")) << refused.errors;
    }
}

// How many times the text occurs.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Moves on by the length of the part, so overlapping matches count once. The part must not be
    // empty, or the search would find the same place without end.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(ProposeTool, UsesTheModelServerAndModelItIsGivenAndSaysWhichOnce)
{
    // Lists two models and answers a title that depends on the one asked for, so a tool that just
    // took the first in the list would give itself away.
    testing::LoopbackHttpServer server([](const testing::HttpRequest& request) {
        if (request.target.ends_with("/models"))
            return testing::modelList({ "llama3.2:3b", "qwen2.5:7b" });
        return testing::chatAnswer(json::parse(request.body)["model"] == "qwen2.5:7b" ? R"({"title": "Séminaire annuel de Bob"})"
                                                                                      : R"({"title": "Mauvais modèle"})");
    });
    const testing::TemporaryFolder folder;
    const auto first = folder / "message.eml";
    const auto second = folder / "autre.eml";
    writeMail(first, "Invitation au séminaire annuel");
    writeMail(second, "Invitation au séminaire annuel");
    const std::string endpoint = server.origin() + "/v1";

    // Covers both ways to pass a value: as the next argument and after an equals sign.
    const ToolRun run = runTool({ "--json", "--endpoint", endpoint, "--model=qwen2.5:7b", first.string(), second.string() });
    EXPECT_EQ(run.status, 0) << run.errors;
    // An exact match: two files were read, yet the model is announced once and nothing else is
    // written to the error stream.
    EXPECT_EQ(run.errors, "lumaro-propose : modèle qwen2.5:7b sur " + endpoint + "\n");
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 2u) << run.output;
    for (const auto& line : lines) {
        const Json proposal = json::parse(line)["proposal"];
        EXPECT_EQ(proposal["source"], "model") << line;
        EXPECT_EQ(proposal["title"], "Séminaire annuel de Bob") << line;
    }
}

TEST(ProposeTool, TakesTheApplicationsModelSettingsAsItsDefaults)
{
    testing::LoopbackHttpServer server([](const testing::HttpRequest& request) {
        if (request.target.ends_with("/models"))
            return testing::modelList({ "llama3.2:3b", "qwen2.5:7b" });
        return testing::chatAnswer(R"({"title": "Séminaire annuel de Bob"})");
    });
    const std::string endpoint = server.origin() + "/v1";
    PrivateSettingsFolder::writeSettings("[General]\nmodelEndpoint=" + endpoint + "\nmodelName=qwen2.5:7b\n");
    const testing::TemporaryFolder folder;
    const auto mail = folder / "message.eml";
    writeMail(mail, "Invitation au séminaire annuel");

    const ToolRun run = runTool({ "--json", mail.string() });
    // The command line still wins over the settings.
    const ToolRun given = runTool({ "--json", "--endpoint", "http://127.0.0.1:1/v1", mail.string() });
    // Put back once both runs are over and before the checks, so that later tests find no model
    // server again.
    PrivateSettingsFolder::writeSettings(PrivateSettingsFolder::noModelServer);
    EXPECT_EQ(run.errors, "lumaro-propose : modèle qwen2.5:7b sur " + endpoint + "\n");
    EXPECT_NE(given.errors.find("http://127.0.0.1:1/v1"), std::string::npos) << given.errors;
}

TEST(ProposeTool, SaysWhyTitlesComeFromTheFallback)
{
    // The server is gone when the lambda returns, leaving a port number that was free a moment ago
    // and on which nothing should listen.
    const int closedPort = [] {
        testing::LoopbackHttpServer gone([](const testing::HttpRequest&) { return testing::HttpResponse {}; });
        return gone.port();
    }();
    testing::LoopbackHttpServer notHttp([](const testing::HttpRequest&) {
        testing::HttpResponse greeting;
        greeting.raw = "SSH-2.0-OpenSSH_9.2p1\r\n";
        return greeting;
    });
    // Every request gets the model list, so the server looks healthy and only the model asked for
    // is absent.
    testing::LoopbackHttpServer models([](const testing::HttpRequest&) { return testing::modelList({ "llama3.2:3b" }); });
    // The endpoint's address must stay second in the options: the check below looks for it in the
    // message as options[1].
    const struct {
        const char* label;
        std::vector<std::string> options;
        const char* reason;
    } cases[] = {
        { "nothing listening", { "--endpoint", "http://127.0.0.1:" + std::to_string(closedPort) + "/v1" },
            "Le modèle local est désactivé ou son serveur ne répond pas." },
        { "not a model server", { "--endpoint", notHttp.origin() + "/v1" }, "Modèle indisponible." },
        { "a model the server does not have", { "--endpoint", models.origin() + "/v1", "--model", "mistral" },
            "Modèle indisponible." },
        { "off this machine", { "--endpoint", "http://192.0.2.7:11434/v1" },
            "Cet ordinateur ne prend pas en charge le modèle local." },
    };
    const testing::TemporaryFolder folder;
    const auto mail = folder / "message.eml";
    writeMail(mail, "Invitation au séminaire annuel");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto arguments = c.options;
        // The same mail twice, so that a notice given per file would be counted as two.
        arguments.insert(arguments.end(), { "--json", mail.string(), mail.string() });
        const ToolRun run = runTool(arguments);
        // Falling back is not an error: the files were read and titled, so the status stays zero
        // and only the notice and the source field tell.
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(occurrences(run.errors, "lumaro-propose : "), 1u) << run.errors;
        EXPECT_NE(run.errors.find(std::string("titres sans modèle (") + c.options[1] + ") : " + c.reason), std::string::npos)
            << run.errors;
        for (const auto& line : run.lines())
            EXPECT_EQ(json::parse(line)["proposal"]["source"], "fallback") << line;
    }
}

} // namespace
} // namespace lumaro

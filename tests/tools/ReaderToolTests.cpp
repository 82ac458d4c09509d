// The reading worker itself (lumaro-reader), run as its client runs it: its protocol on real
// files, compared with the in-process router, its answers to bad requests, the confinement
// that holds inside it and everything it starts, and the pipeline and propose tool reading
// through it.
#include "extraction/ReaderProcess.h"
#include "extraction/ReaderProtocol.h"
#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "files/NamingPipeline.h"
#include "support/FileTestHelpers.h"
#include "support/ImageFixtures.h"
#include "support/OfficeFixtures.h"
#include "support/PdfWriter.h"
#include "support/ProcessTestHelpers.h"
#include "support/TemporaryFolder.h"
#include "support/ThumbnailerFixtures.h"
#include "support/ZipWriter.h"
#include "text/Json.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

extern char** environ;

namespace lumaro {
namespace {

using namespace std::chrono_literals;

struct ProgramRun {
    int status = -1; // exit status; -1 when it did not exit by itself
    std::vector<std::string> lines;
};

// Runs a program with the input given and its output read to the end. The leak checker is
// off, as the worker's client turns it off: it needs ptrace, which the worker refuses.
ProgramRun runProgram(std::vector<std::string> argv, const std::string& input)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        environment.emplace_back(*variable);
        if (environment.back().starts_with("ASAN_OPTIONS="))
            environment.back() += ":detect_leaks=0";
    }
    std::vector<char*> args;
    for (auto& argument : argv)
        args.push_back(argument.data());
    args.push_back(nullptr);
    std::vector<char*> variables;
    for (auto& variable : environment)
        variables.push_back(variable.data());
    variables.push_back(nullptr);

    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    std::thread writer([fd = in[1], &input, spawned] {
        for (std::size_t sent = 0; spawned == 0 && sent < input.size();) {
            const ssize_t n = write(fd, input.data() + sent, input.size() - sent);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        close(fd);
    });
    std::string output;
    char buffer[65536];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    writer.join();
    ProgramRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    return run;
}

std::string request(std::int64_t id, const std::filesystem::path& file)
{
    return reader::requestLine({ id, file.string() }) + "\n";
}

// What the in-process router gives, coded as the worker codes it.
std::string inProcessAnswer(const Summarizer& router, std::int64_t id, const std::filesystem::path& file)
{
    try {
        return reader::answerLine({ id, router.summarize(file) });
    } catch (const SummarizerError& error) {
        return reader::answerLine({ id, error });
    }
}

void writeMail(const std::filesystem::path& file)
{
    testing::writeFile(file, "From: Alice Martin <alice@example.org>\r\nSubject: Invitation au séminaire annuel\r\n"
                             "Date: Mon, 2 Mar 2026 09:30:00 +0100\r\n\r\nBonjour Bob,\r\nTu es invité au séminaire.\r\n");
}

ReaderProcess::Configuration realWorker(std::chrono::milliseconds deadline = 90s)
{
    ReaderProcess::Configuration configuration;
    configuration.command = { LUMARO_READER_TOOL };
    configuration.deadline = deadline;
    configuration.log = [](std::string_view) { };
    return configuration;
}

class ReaderToolTest : public ::testing::Test {
protected:
    testing::TemporaryFolder folder;
};

TEST_F(ReaderToolTest, TheWorkerAnswersWhatTheRouterReadsInProcess)
{
    const auto text = testing::writeFile(folder, "facture.txt", "Facture d'électricité\nMontant : 42,00 EUR\n");
    const auto pdf = folder / "bulletin.pdf";
    ASSERT_TRUE(testing::writePdf(pdf, { .pages = { { .lines = { "Bulletin de salaire", "Periode : octobre 2026" } } },
                                            .title = "Bulletin" }));
    const auto picture = folder / "affiche.png";
    ASSERT_TRUE(testing::writeTextPicture(picture, { "Concert du printemps", "Salle des fêtes" }));
    const auto mail = folder / "message.eml";
    writeMail(mail);
    const auto secret = folder / "secret.pdf";
    ASSERT_TRUE(testing::writePdf(secret, { .pages = { { .lines = { "Confidentiel" } } }, .encrypted = true }));
    const auto archive = folder / "archive.zip";
    testing::ZipWriter {}.add("a.txt", "bonjour").write(archive);
    const std::vector<std::filesystem::path> files { text, pdf, picture, mail, secret, archive, folder / "absent.txt" };

    std::string requests;
    for (std::size_t i = 0; i < files.size(); ++i)
        requests += request(static_cast<std::int64_t>(i + 1), files[i]);
    const ProgramRun run = runProgram({ LUMARO_READER_TOOL }, requests);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), files.size());

    const Summarizer router({ "fr-FR", "en-US" });
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].filename().string());
        EXPECT_EQ(run.lines[i], inProcessAnswer(router, static_cast<std::int64_t>(i + 1), files[i]));
    }
    // The table covers each kind of answer.
    std::map<std::string, int> kinds;
    for (const auto& line : run.lines) {
        const auto answer = reader::parseAnswer(line);
        if (const auto* error = std::get_if<SummarizerError>(&answer.result))
            ++kinds[error->what()];
        else
            ++kinds[std::string(rawValue(std::get<ContentSummary>(answer.result).kind))];
    }
    for (const char* kind : { "document", "pdf", "image", "email", "locked", "unsupportedType", "unreadable" })
        EXPECT_TRUE(kinds.contains(kind)) << kind;
}

TEST_F(ReaderToolTest, AMalformedRequestIsAnsweredWithAnErrorOrSkippedAndTheWorkerGoesOn)
{
    const auto text = testing::writeFile(folder, "note.txt", "Compte rendu de réunion\n");
    const std::string requests = "pas du JSON\n"
                                 "[1,2]\n"
                                 "{\"id\":\"7\",\"path\":\"/x\"}\n"
                                 "{\"path\":\"/x\"}\n"
                                 "{\"id\":8}\n"
                                 "{\"id\":9,\"path\":42}\n"
        + std::string(3 * 1024 * 1024, 'a') + "\n" + request(10, text);
    const ProgramRun run = runProgram({ LUMARO_READER_TOOL }, requests);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    const auto unreadable = reader::answerLine({ 8, SummarizerError::unreadable({}) });
    EXPECT_EQ(run.lines[0], unreadable);
    EXPECT_EQ(run.lines[1], reader::answerLine({ 9, SummarizerError::unreadable({}) }));
    const auto answer = reader::parseAnswer(run.lines[2]);
    EXPECT_EQ(answer.id, 10);
    ASSERT_TRUE(std::holds_alternative<ContentSummary>(answer.result));
    EXPECT_EQ(std::get<ContentSummary>(answer.result).lines.at(0), "Compte rendu de réunion");
}

TEST_F(ReaderToolTest, AWorkerThatCannotBeConfinedReadsNothing)
{
    const auto text = testing::writeFile(folder, "note.txt", "Compte rendu de réunion\n");
    const ProgramRun refused = runProgram({ LUMARO_SECCOMP_REFUSED, LUMARO_READER_TOOL }, request(1, text));
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.lines.empty());
    // The same request, where a filter can be installed, is read.
    EXPECT_EQ(runProgram({ LUMARO_READER_TOOL }, request(1, text)).lines.size(), 1u);
}

// The probe's report: check name to value.
std::map<std::string, std::string> report(const std::filesystem::path& file)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(testing::contentOf(file));
    for (std::string name, value; lines >> name >> value;)
        values[name] = value;
    return values;
}

class ThumbnailerUnderTheWorker : public ReaderToolTest {
protected:
    std::filesystem::path presentation()
    {
        const auto file = data.scratch() / "diaporama.pptx";
        testing::ZipWriter().add("ppt/slides/slide1.xml", testing::slideXml(testing::slideParagraph("Titre"))).write(file);
        return file;
    }
    testing::TestDataFolders data;
};

TEST_F(ThumbnailerUnderTheWorker, ConfinementHoldsInsideTheWorkerAndWhatItStarts)
{
    const auto confined = data.scratch() / "confined";
    data.installThumbnailer(data.system(), "probe",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation;", "%i %o",
        "exec '" LUMARO_CONFINEMENT_PROBE "' '" + confined.string() + "'");
    {
        const ReaderProcess client(realWorker());
        EXPECT_EQ(client.summarize(presentation()).lines, (std::vector<std::string> { "Titre" }));
    }
    ASSERT_TRUE(std::filesystem::exists(confined));
    const auto inside = report(confined);
    const std::vector<std::pair<std::string, std::string>> expected {
        { "inet", std::to_string(EACCES) }, { "unix", std::to_string(EACCES) }, { "socketpair", "0" },
        { "io_uring_setup", std::to_string(EPERM) }, { "ptrace", std::to_string(EPERM) }, { "no_new_privs", "1" },
        { "nofile", "256" }, { "core", "0" }, { "DBUS_SESSION_BUS_ADDRESS", "unset" }, { "DISPLAY", "unset" },
        { "WAYLAND_DISPLAY", "unset" }, { "XDG_RUNTIME_DIR", "unset" },
    };
    for (const auto& [check, value] : expected) {
        SCOPED_TRACE(check);
        EXPECT_EQ(inside.at(check), value);
    }

    // The same probe outside the worker opens its sockets: the checks above can fail.
    const auto outside = data.scratch() / "outside";
    EXPECT_EQ(runProgram({ LUMARO_CONFINEMENT_PROBE, outside.string() }, "").status, 0);
    EXPECT_EQ(report(outside).at("inet"), "0");
    EXPECT_EQ(report(outside).at("unix"), "0");
}

TEST_F(ThumbnailerUnderTheWorker, AHungThumbnailerDoesNotOutliveAKilledWorker)
{
    const auto pidFile = data.scratch() / "pid";
    data.installThumbnailer(data.system(), "hung",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation;", "%i %o",
        "echo $$ > '" + pidFile.string() + "'\nexec sleep 600");
    const auto file = presentation();
    // A deadline shorter than the worker's own wait for a thumbnail, so the client kills it.
    const ReaderProcess client(realWorker(5s));
    EXPECT_THROW((void)client.summarize(file), SummarizerError);
    ASSERT_TRUE(std::filesystem::exists(pidFile));
    EXPECT_FALSE(testing::isRunning(std::stoi(testing::contentOf(pidFile))));
}

TEST_F(ReaderToolTest, ThePipelineReadingThroughTheWorkerProposesWhatItProposesInProcess)
{
    const auto mail = folder / "message.eml";
    writeMail(mail);
    const auto text = testing::writeFile(folder, "devis.txt", "Devis de travaux\nCuisine et salle de bains\n");
    pid_t worker = 0;
    {
        auto client = std::make_shared<const ReaderProcess>(realWorker());
        const NamingPipeline isolated(nullptr, "{date} {title}", "fr_FR", NamingPolicy { 60, 255 }, client);
        const NamingPipeline inProcess(nullptr, "{date} {title}", "fr_FR", NamingPolicy { 60, 255 });
        for (const auto& file : { mail, text }) {
            SCOPED_TRACE(file.filename().string());
            const auto there = isolated.propose(file);
            const auto here = inProcess.propose(file);
            ASSERT_TRUE(there.asProposal() && here.asProposal());
            EXPECT_EQ(there.asProposal()->title, here.asProposal()->title);
            EXPECT_EQ(there.asProposal()->baseName, here.asProposal()->baseName);
            EXPECT_EQ(there.asProposal()->confidence, here.asProposal()->confidence);
            EXPECT_EQ(there.asProposal()->identity, here.asProposal()->identity);
            EXPECT_EQ(there.asProposal()->summary.toJson(), here.asProposal()->summary.toJson());
        }
        ASSERT_TRUE(client->workerId());
        worker = *client->workerId();
        EXPECT_TRUE(testing::isRunning(worker));
    }
    EXPECT_FALSE(testing::isRunning(worker));
}

TEST_F(ReaderToolTest, TheProposeToolReadsThroughTheWorkerWhenIsolated)
{
    const auto mail = folder / "message.eml";
    writeMail(mail);
    const auto archive = folder / "archive.zip";
    testing::ZipWriter {}.add("a.txt", "bonjour").write(archive);
    const ProgramRun run = runProgram({ LUMARO_PROPOSE_TOOL, "--isolated", "--json", mail.string(), archive.string() }, "");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 2u);
    const Json proposal = json::parse(run.lines[0]);
    ASSERT_TRUE(proposal.contains("proposal")) << run.lines[0];
    EXPECT_EQ(proposal["proposal"]["summary"]["kind"], "email");
    EXPECT_EQ(json::parse(run.lines[1])["error"]["type"], "unsupportedType");
}

} // namespace
} // namespace lumaro

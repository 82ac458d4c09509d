// The reading worker itself (lumaro-reader), run as its client runs it: its protocol on real
// files, compared with the in-process router, its answers to bad requests, the confinement
// that holds inside it and everything it starts, and the pipeline and propose tool reading
// through it.
#include "extraction/ReaderProcess.h"
#include "extraction/ReaderProtocol.h"
#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "files/NamingPipeline.h"
#include "platform/LandlockRuleset.h"
#include "platform/NonDumpableProcess.h"
#include "platform/ReaderConfinement.h"
#include "support/FileTestHelpers.h"
#include "support/ImageFixtures.h"
#include "support/OfficeFixtures.h"
#include "support/PdfWriter.h"
#include "support/ProcessTestHelpers.h"
#include "support/TemporaryFolder.h"
#include "support/ThumbnailerFixtures.h"
#include "support/ZipWriter.h"
#include "text/Json.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

// Feeds request lines to a spawned worker and checks its answer lines, its exit status, the
// folders it leaves and the processes that still run. runProgram drives an executable over two
// pipes, while realWorker configures a ReaderProcess client that starts the worker itself.
// Expected answers come from inProcessAnswer, which uses the worker's encoding, so whole lines can
// be compared. The confinement tests install a shell thumbnailer, have the client read a
// presentation, and collect what the thumbnailer wrote before the client goes. TMPDIR and the
// dumpable flag belong to the whole process, so SetUp sets them before a client starts and
// TearDown resets them.
extern char** environ;

namespace lumaro {
namespace {

using namespace std::chrono_literals;

// The default value, -1 and no lines, is also what runProgram returns when the pipes or the spawn
// fail. A program killed by a signal gives -1 too, but keeps the lines it had written.
struct ProgramRun {
    int status = -1; // exit status; -1 when it did not exit by itself
    std::vector<std::string> lines;
};

// Runs a program with the input given and its output read to the end. The leak checker is
// off, as the worker's client turns it off: it needs ptrace, which the worker refuses.
ProgramRun runProgram(std::vector<std::string> argv, const std::string& input)
{
    // Owns the strings until the function returns, because posix_spawn gets arrays of bare
    // pointers into them. The pointers are collected only once this vector is complete: growing it
    // can move short strings, whose characters lie inside the string object, and would leave
    // earlier pointers dangling.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        environment.emplace_back(*variable);
        // Sanitizer options are separated by colons and the last one wins, so appending overrides
        // an earlier choice: "ASAN_OPTIONS=detect_leaks=1" becomes
        // "ASAN_OPTIONS=detect_leaks=1:detect_leaks=0".
        if (environment.back().starts_with("ASAN_OPTIONS="))
            environment.back() += ":detect_leaks=0";
    }
    std::vector<char*> args;
    for (auto& argument : argv)
        args.push_back(argument.data());
    // Both arrays must end with a null pointer, since no length is passed with them.
    args.push_back(nullptr);
    std::vector<char*> variables;
    for (auto& variable : environment)
        variables.push_back(variable.data());
    variables.push_back(nullptr);

    int in[2];
    int out[2];
    // Close-on-exec keeps these four descriptors out of the child. A child that inherited the
    // write end of its own input pipe would never see end of file. The copies made below at
    // descriptors 0 and 1 do not carry the flag, so they stay open.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error is not redirected, so its messages stay out of the lines that the
    // tests compare.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    // No search in PATH takes place, so args[0] must be the path of the executable. The error
    // number is returned, not put in errno, and zero means success.
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    // The read loop ends only when nobody holds the write end of the output pipe. Keeping out[1]
    // open here would block it for good.
    close(in[0]);
    close(out[1]);
    // Requests are written on a second thread while this one reads the answers. On a single
    // thread, a large input could deadlock: the child stuck writing to a full output pipe, the
    // parent stuck writing to a full input pipe. The input is captured by reference, which holds
    // because the thread is joined before the function returns.
    std::thread writer([fd = in[1], &input, spawned] {
        // A write may take only part of the data, so the loop advances by what was accepted. After
        // a failed spawn nothing is sent and the descriptor is just closed.
        for (std::size_t sent = 0; spawned == 0 && sent < input.size();) {
            const ssize_t n = write(fd, input.data() + sent, input.size() - sent);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        // Gives the child its end of file, which is what lets a program that reads to the end of
        // its input finish.
        close(fd);
    });
    std::string output;
    char buffer[65536];
    // Zero is end of file and ends the loop; an interrupted read is tried again, and another error
    // stops it. Splitting into lines waits until later, because one line may straddle two reads.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    // Comes before the early return below, because destroying a thread that was not joined
    // terminates the program.
    writer.join();
    ProgramRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    // The output has been drained by now, so the child cannot be blocked on a full pipe while this
    // waits for it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A final line end adds no empty line: "a\nb\n" gives two entries. Tests can therefore compare
    // the size with the number of answers they expect.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    return run;
}

// The line end is added here because it is what separates one request from the next in the
// worker's input.
std::string request(std::int64_t id, const std::filesystem::path& file)
{
    return reader::requestLine({ id, file.string() }) + "\n";
}

// What the in-process router gives, coded as the worker codes it.
std::string inProcessAnswer(const Summarizer& router, std::int64_t id, const std::filesystem::path& file)
{
    // A file that cannot be read still gets an answer under its id, so this error is encoded like
    // a result. An exception of another type passes through and fails the test.
    try {
        return reader::answerLine({ id, router.summarize(file) });
    } catch (const SummarizerError& error) {
        return reader::answerLine({ id, error });
    }
}

// The blank line after the date ends the headers. Three tests share this message, which must be
// recognised as an email.
void writeMail(const std::filesystem::path& file)
{
    testing::writeFile(file, "From: Alice Martin <alice@example.org>\r\nSubject: Invitation au séminaire annuel\r\n"
                             "Date: Mon, 2 Mar 2026 09:30:00 +0100\r\n\r\nBonjour Bob,\r\nTu es invité au séminaire.\r\n");
}

// The deadline is a parameter because the hung thumbnailer test needs the client to give up after
// 5 seconds. The log function discards what it gets, so the client's messages do not mix with the
// test output.
ReaderProcess::Configuration realWorker(std::chrono::milliseconds deadline = 90s)
{
    ReaderProcess::Configuration configuration;
    configuration.command = { LUMARO_READER_TOOL };
    configuration.deadline = deadline;
    configuration.log = [](std::string_view) { };
    return configuration;
}

// GoogleTest builds a new fixture for each test, so the folder is not shared between tests.
class ReaderToolTest : public ::testing::Test {
protected:
    // Turns the expected exception into a value, so that it can be compared directly or returned
    // through a future from another thread.
    static SummarizerError::Case failureOf(const ReaderProcess& client, const std::filesystem::path& file)
    {
        try {
            (void)client.summarize(file);
        } catch (const SummarizerError& error) {
            return error.errorCase();
        }
        // Marks the test as failed but goes on, so the return below only satisfies the signature.
        // A fatal ASSERT_ macro would not compile in a function that returns a value.
        ADD_FAILURE() << "no error for " << file;
        return SummarizerError::Case::unsupportedType;
    }
    testing::TemporaryFolder folder;
};

// The seven paths each lead to a different kind of answer and are sent in one run. An error in the
// middle, such as the locked PDF, must therefore not stop the answers that follow it.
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
    // Ids are positions plus one: files[0] is request 1 and files[6] is request 7. Since output
    // line i is compared with the answer for id i + 1, the comparison also checks that answers
    // come in the order of the requests.
    for (std::size_t i = 0; i < files.size(); ++i)
        requests += request(static_cast<std::int64_t>(i + 1), files[i]);
    const ProgramRun run = runProgram({ LUMARO_READER_TOOL }, requests);
    EXPECT_EQ(run.status, 0);
    // Fatal, because the loop below indexes the lines by file position.
    ASSERT_EQ(run.lines.size(), files.size());

    // The languages are passed here, while the worker is started without arguments. The lines can
    // only match if its own settings lead to the same reading.
    const Summarizer router({ "fr-FR", "en-US" });
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].filename().string());
        EXPECT_EQ(run.lines[i], inProcessAnswer(router, static_cast<std::int64_t>(i + 1), files[i]));
    }
    // The table covers each kind of answer.
    std::map<std::string, int> kinds;
    // Errors are counted by what() and summaries by the raw value of their kind, which puts both
    // in one set of names.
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

// Only two of the seven bad lines carry an integer id and can be answered: 8, which has no path,
// and 9, whose path is a number. The plain text, the array, the string id "7", the missing id and
// the line of 3 * 1024 * 1024 = 3145728 characters get nothing. With the good request 10, that
// makes three answers.
TEST_F(ReaderToolTest, AMalformedRequestIsAnsweredWithAnErrorOrSkippedAndTheWorkerGoesOn)
{
    const auto text = testing::writeFile(folder, "note.txt", "Compte rendu de réunion\n");
    // The good request follows the overlong line directly, so its answer shows that the worker
    // found the start of the next line again.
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
    // at() throws on an empty list and so fails the test, where operator[] would be undefined
    // behaviour.
    EXPECT_EQ(std::get<ContentSummary>(answer.result).lines.at(0), "Compte rendu de réunion");
}

// The first program is given the worker's path as its argument. The run must end with an error
// status and without a single line: even an error answer would look like a statement about the
// file.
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
    // Extraction splits on white space, so neither a name nor a value may contain any. A name
    // without a value at the end is dropped, and a repeated name keeps its last value.
    std::map<std::string, std::string> values;
    std::istringstream lines(testing::contentOf(file));
    for (std::string name, value; lines >> name >> value;)
        values[name] = value;
    return values;
}

// A child that sleeps until the value goes, then is killed and reaped.
struct ProcessHandle {
    // -1 means that there is no child, as after a failed spawn. The destructor must test for this,
    // because kill with -1 signals every process the user may signal, and with 0 the caller's own
    // group.
    pid_t pid = -1;
    ProcessHandle() = default;
    explicit ProcessHandle(pid_t id)
        : pid(id)
    {
    }
    // Two copies would both kill and reap the same id, and by the second time the number could
    // belong to another process. Returning a new handle by value still works, since the caller's
    // object is built in place.
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    // SIGKILL cannot be ignored, so the wait is short. Without the wait the child would remain as
    // a zombie.
    ~ProcessHandle()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The arguments are local arrays because posix_spawn takes pointers to non-const characters. The
// 600 seconds are only an upper bound, as the handle's destructor ends the child.
ProcessHandle startSleeper()
{
    pid_t pid = -1;
    char sleep[] = "/bin/sleep";
    char seconds[] = "600";
    char* argv[] = { sleep, seconds, nullptr };
    if (::posix_spawn(&pid, sleep, nullptr, nullptr, argv, environ) != 0)
        return {};
    return ProcessHandle(pid);
}

// Code that a hostile file gets to run inside the worker, as its thumbnailer. It may write only
// in the worker's temporary folder, so it leaves what it has to say there, and the client
// makes that folder in a temporary directory of the test's own.
class ThumbnailerUnderTheWorker : public ReaderToolTest {
protected:
    void SetUp() override
    {
        // As the application does, so that what the worker starts cannot read this process.
        ASSERT_TRUE(makeProcessNonDumpable());
        // Must exist before a client starts, since the client makes its folder inside it, and
        // temporaryEntries throws on a missing directory.
        std::filesystem::create_directories(temporaries());
        // The pointer may no longer be valid once setenv changes the variable, so the value is
        // copied first. The optional keeps an unset variable apart from an empty one, and TearDown
        // then removes it again.
        const char* saved = std::getenv("TMPDIR");
        savedTemporaries = saved ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("TMPDIR", temporaries().c_str(), 1);
    }
    // These settings would otherwise carry over to the next tests run in this process.
    void TearDown() override
    {
        if (savedTemporaries)
            ::setenv("TMPDIR", savedTemporaries->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    }

    // Kept apart from the presentation and the outside report, which lie in scratch() itself, so
    // an empty listing means that nothing was left behind.
    [[nodiscard]] std::filesystem::path temporaries() const { return data.scratch() / "tmp"; }
    // What the client's temporary directory holds now.
    [[nodiscard]] std::vector<std::string> temporaryEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temporaries()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // The file of that name in the worker's temporary folder, once it is there.
    [[nodiscard]] std::optional<std::filesystem::path> leftByTheWorker(const std::string& name) const
    {
        // Only the start of the folder's name is known here, hence the search. Nothing is returned
        // while the file is absent, so a caller may ask again until it appears.
        for (const auto& entry : std::filesystem::directory_iterator(temporaries())) {
            if (entry.path().filename().string().starts_with("lumaro-reader-")
                && std::filesystem::exists(entry.path() / name))
                return entry.path() / name;
        }
        return std::nullopt;
    }

    // The package holds a single slide and no ready-made preview picture. Its one paragraph is the
    // line that probeInsideTheWorker expects back.
    std::filesystem::path presentation()
    {
        const auto file = data.scratch() / "diaporama.pptx";
        testing::ZipWriter().add("ppt/slides/slide1.xml", testing::slideXml(testing::slideParagraph("Titre"))).write(file);
        return file;
    }
    // Runs the probe as the worker's thumbnailer, the arguments given after its report, and
    // reads its report while the worker still runs.
    std::map<std::string, std::string> probeInsideTheWorker(const std::string& arguments)
    {
        // The type is that of .pptx, so reading the presentation starts this script. $TMPDIR is
        // expanded by the script's shell, inside the worker. exec replaces that shell with the
        // probe, so no extra process counts against the session's limit.
        data.installThumbnailer(data.system(), "probe",
            "application/vnd.openxmlformats-officedocument.presentationml.presentation;", "%i %o",
            "exec '" LUMARO_CONFINEMENT_PROBE "' \"$TMPDIR/report\" " + arguments);
        std::map<std::string, std::string> values;
        {
            const ReaderProcess client(realWorker());
            // The probe is not handed the output path, so it delivers no thumbnail, and the
            // slide's text must come out all the same.
            EXPECT_EQ(client.summarize(presentation()).lines, (std::vector<std::string> { "Titre" }));
            const auto reported = leftByTheWorker("report");
            EXPECT_TRUE(reported);
            if (reported)
                values = report(*reported);
        }
        // The worker's temporary folder went with it.
        EXPECT_TRUE(temporaryEntries().empty()) << ::testing::PrintToString(temporaryEntries());
        return values;
    }
    // Looks only at the names listed, so the report may hold more. An absent name compares as
    // "missing", which shows a check that did not run instead of throwing.
    static void expectReport(const std::map<std::string, std::string>& inside,
        const std::vector<std::pair<std::string, std::string>>& expected)
    {
        for (const auto& [check, value] : expected) {
            SCOPED_TRACE(check);
            const auto found = inside.find(check);
            EXPECT_EQ(found == inside.end() ? std::string("missing") : found->second, value);
        }
    }
    testing::TestDataFolders data;
    std::optional<std::string> savedTemporaries;
};

TEST_F(ThumbnailerUnderTheWorker, ConfinementHoldsInsideTheWorkerAndWhatItStarts)
{
    const auto inside = probeInsideTheWorker(std::to_string(::getpid()));
    // An attempted call is reported as its errno value in decimal, and 0 means that it succeeded.
    // clone3 is expected to give ENOSYS, not EPERM: its flags lie in memory that a seccomp filter
    // cannot read, and C libraries fall back to clone when the call seems not to exist.
    const std::string refused = std::to_string(EPERM);
    expectReport(inside,
        {
            { "inet", std::to_string(EACCES) },
            { "unix", std::to_string(EACCES) },
            { "socketpair", "0" },
            { "io_uring_setup", refused },
            { "ptrace", refused },
            { "no_new_privs", "1" },
            { "nofile", "256" },
            { "core", "0" },
            { "DBUS_SESSION_BUS_ADDRESS", "unset" },
            { "DISPLAY", "unset" },
            { "WAYLAND_DISPLAY", "unset" },
            { "XDG_RUNTIME_DIR", "unset" },
            // Nothing it starts leaves the worker's session, nor makes a namespace.
            { "setsid", refused },
            { "clone_namespaces", refused },
            { "clone3", std::to_string(ENOSYS) },
            { "memfd_create", refused },
            // The application can be neither signalled, nor limited, nor read.
            { "kill_client", refused },
            { "kill_client_group", refused },
            { "kill_everything", refused },
            { "tgkill_client", refused },
            { "pidfd_client", refused },
            { "pidfd_signal_client", refused },
            { "prlimit_client", refused },
            // Bounds: the whole life's CPU time, and a file as large as a thumbnail needs.
            { "cpu_hard", std::to_string(ReaderConfinement::maxCpuSeconds) },
            { "fsize", std::to_string(ReaderConfinement::maxFileBytes) },
            { "oversize_write", std::to_string(EFBIG) },
            { "devnull", "0" },
            { "tmpdir_write", "0" },
        });
    // The error depends on which step refuses the access, so only success is ruled out.
    EXPECT_NE(inside.at("mem_client"), "0");
    EXPECT_NE(inside.at("environ_client"), "0");
    // One file's CPU budget beyond what the worker had used when the file came.
    const auto cpuSoft = std::stoull(inside.at("cpu_soft"));
    // The limit starts from CPU time already used: after 2 seconds it would be cpuSecondsPerFile +
    // 2. It can therefore not be lower than the budget, and 60 seconds are allowed for earlier
    // use.
    EXPECT_LE(cpuSoft, static_cast<unsigned long long>(ReaderConfinement::cpuSecondsPerFile + 60));
    EXPECT_GE(cpuSoft, static_cast<unsigned long long>(ReaderConfinement::cpuSecondsPerFile));
    // The worker and the probe hold two of the session's processes.
    EXPECT_GT(std::stoi(inside.at("forks")), 0);
    EXPECT_LE(std::stoi(inside.at("forks")), ReaderConfinement::maxProcesses - 2);
    EXPECT_TRUE(std::filesystem::path(inside.at("tmpdir")).filename().string().starts_with("lumaro-reader-"));

    // The same probe outside the worker opens its sockets: the checks above can fail.
    const auto outside = data.scratch() / "outside";
    EXPECT_EQ(runProgram({ LUMARO_CONFINEMENT_PROBE, outside.string() }, "").status, 0);
    EXPECT_EQ(report(outside).at("inet"), "0");
    EXPECT_EQ(report(outside).at("unix"), "0");
}

TEST_F(ThumbnailerUnderTheWorker, ItWritesNothingOfTheUsersAndSignalsNoOneOutside)
{
    if (LandlockRuleset::abi() == 0)
        GTEST_SKIP() << "this kernel has no Landlock";
    const std::filesystem::path home = std::getenv("HOME");
    const auto autostart = home / ".config" / "autostart";
    std::filesystem::create_directories(autostart);
    testing::writeFile(home / ".bashrc", "# shell\n");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME comes first when it is set; otherwise the file is
    // ~/.config/lumaro/lumaro.ini.
    const auto settings
        = (config ? std::filesystem::path(config) : home / ".config") / "lumaro" / "lumaro.ini";
    std::filesystem::create_directories(settings.parent_path());
    testing::writeFile(settings, "[General]\n");
    // The live store, open here as the application holds it.
    const auto storeFile = data.home() / "lumaro" / "lumaro.sqlite";
    std::filesystem::create_directories(storeFile.parent_path());
    SQLite::Database store(storeFile.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    store.exec("CREATE TABLE WatchedFolder (path TEXT)");
    // A process of the user's that the worker did not start.
    const ProcessHandle stranger = startSleeper();

    // The two process ids come first, then name=path pairs whose names return as write_bashrc and
    // so on. All of it is pasted into a shell command, so the paths must not contain spaces or
    // shell characters.
    const auto inside = probeInsideTheWorker(std::to_string(::getpid()) + " " + std::to_string(stranger.pid)
        + " bashrc=" + (home / ".bashrc").string() + " autostart=" + (autostart / "x.desktop").string()
        + " settings=" + settings.string() + " store=" + storeFile.string());
    const std::string denied = std::to_string(EACCES);
    // The two zeros matter as much as the refusals: a probe that could write nowhere at all would
    // not pass.
    expectReport(inside,
        { { "write_bashrc", denied }, { "write_autostart", denied }, { "write_settings", denied },
            { "write_store", denied }, { "devnull", "0" }, { "tmpdir_write", "0" } });
    EXPECT_FALSE(std::filesystem::exists(autostart / "x.desktop"));
    EXPECT_EQ(testing::contentOf(home / ".bashrc"), "# shell\n");
    // Landlock can restrict signals only from version 6 of its interface.
    if (LandlockRuleset::abi() >= 6)
        expectReport(inside, { { "kill_stranger", std::to_string(EPERM) } });
}

TEST_F(ThumbnailerUnderTheWorker, AHungThumbnailerDoesNotOutliveAKilledWorkerNorLeavesItsFiles)
{
    // exec keeps the process id, so the number the shell writes is that of the sleeping process
    // itself.
    data.installThumbnailer(data.system(), "hung",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation;", "%i %o",
        "echo $$ > \"$TMPDIR/pid\"\nexec sleep 600");
    const auto file = presentation();
    // A deadline shorter than the worker's own wait for a thumbnail, so the client kills it.
    const ReaderProcess client(realWorker(5s));
    // Reading blocks until the deadline, so it runs on another thread while this one looks for the
    // id. The future waits in its destructor, so the task cannot outlive the client and the path
    // it refers to.
    auto reading = std::async(std::launch::async, [&] { return failureOf(client, file); });
    // The hung thumbnailer's id, read while the worker that waits for it still runs.
    std::optional<std::filesystem::path> pidFile;
    // At most 3000 pauses of 10 ms, about 30 seconds, ending at the first success.
    for (int attempt = 0; attempt < 3000 && !pidFile; ++attempt) {
        if (!(pidFile = leftByTheWorker("pid")))
            std::this_thread::sleep_for(10ms);
    }
    const std::string pid = pidFile ? testing::contentOf(*pidFile) : std::string();
    // get() returns once the client has given up, so the checks below run after the worker was
    // killed.
    EXPECT_EQ(reading.get(), SummarizerError::Case::unreadable);
    ASSERT_FALSE(pid.empty());
    EXPECT_FALSE(testing::isRunning(std::stoi(pid)));
    EXPECT_TRUE(temporaryEntries().empty()) << ::testing::PrintToString(temporaryEntries());
}

TEST_F(ReaderToolTest, ThePipelineReadingThroughTheWorkerProposesWhatItProposesInProcess)
{
    const auto mail = folder / "message.eml";
    writeMail(mail);
    const auto text = testing::writeFile(folder, "devis.txt", "Devis de travaux\nCuisine et salle de bains\n");
    pid_t worker = 0;
    {
        // The isolated pipeline receives this pointer as well, so the client goes when both leave
        // the block.
        auto client = std::make_shared<const ReaderProcess>(realWorker());
        const NamingPipeline isolated(nullptr, "{date} {title}", "fr_FR", NamingPolicy { 60, 255 }, client);
        const NamingPipeline inProcess(nullptr, "{date} {title}", "fr_FR", NamingPolicy { 60, 255 });
        for (const auto& file : { mail, text }) {
            SCOPED_TRACE(file.filename().string());
            const auto there = isolated.propose(file);
            const auto here = inProcess.propose(file);
            // Fatal, because the comparisons below dereference both proposals.
            ASSERT_TRUE(there.asProposal() && here.asProposal());
            EXPECT_EQ(there.asProposal()->title, here.asProposal()->title);
            EXPECT_EQ(there.asProposal()->baseName, here.asProposal()->baseName);
            EXPECT_EQ(there.asProposal()->confidence, here.asProposal()->confidence);
            EXPECT_EQ(there.asProposal()->identity, here.asProposal()->identity);
            EXPECT_EQ(there.asProposal()->summary.toJson(), here.asProposal()->summary.toJson());
        }
        // The worker must still be there after two files, so it does not end with each answer. Its
        // id is copied out because the client no longer exists at the last check.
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
    // One file without a proposal is enough for status 1, although the other one got its proposal.
    // Each file gives one line of JSON, in the order of the arguments.
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 2u);
    const Json proposal = json::parse(run.lines[0]);
    ASSERT_TRUE(proposal.contains("proposal")) << run.lines[0];
    EXPECT_EQ(proposal["proposal"]["summary"]["kind"], "email");
    EXPECT_EQ(json::parse(run.lines[1])["error"]["type"], "unsupportedType");
}

} // namespace
} // namespace lumaro

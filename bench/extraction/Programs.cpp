/*
 * Runs external programs and measures each one. runProgram forks a child that execWithOutput
 * points at an output file, waits for it, then reads that file and the peak memory report back
 * into a Run. runPrograms calls it for one command after another, so times add without overlap,
 * and asks givesText whose output to keep. The scratch files run-output and run-peak have fixed
 * names, so two runs must not use one folder at the same time.
 */
#include "Programs.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace fs = std::filesystem;

namespace {

constexpr char timeProgram[] = "/usr/bin/time";

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs in the forked child and ends in exec or _exit, which leaves the parent's copied stdio
// buffers unflushed. Status 126 means a file could not be opened, 127 that exec failed.
[[noreturn]] void execWithOutput(const std::vector<std::string>& argv, const fs::path& output)
{
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (out < 0 || null < 0)
        _exit(126);
    dup2(null, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

} // namespace

std::string readBytes(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

Run runProgram(const Command& command, const fs::path& folder)
{
    const fs::path output = folder / "run-output";
    const fs::path peak = folder / "run-peak";
    const bool timed = access(timeProgram, X_OK) == 0;
    std::vector<std::string> argv;
    if (timed)
        argv = { timeProgram, "-f", "%M", "-o", peak.string() };
    argv.insert(argv.end(), command.begin(), command.end());

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        Run failed;
        failed.note = "fork failed";
        return failed;
    }
    if (pid == 0)
        execWithOutput(argv, output);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = since(start);
    // A child killed by a signal has no exit status, so it counts as failed just like a non-zero
    // exit.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.output = readBytes(output);
    // Without /usr/bin/time the child's own figure, which includes the benchmark's pages.
    run.peakKiB = usage.ru_maxrss;
    if (timed) {
        std::istringstream report(readBytes(peak));
        long kib = 0;
        // The last line is the figure; one before it says how the program ended.
        for (std::string line; std::getline(report, line);) {
            // For a report of "Command exited with non-zero status 1" followed by "5120", only the
            // second line starts with a digit, and kib becomes 5120.
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front())))
                kib = std::stol(line);
        }
        run.peakKiB = kib;
    }
    if (!run.ok)
        run.note = command.front() + " failed";
    return run;
}

Run runPrograms(const std::vector<Command>& commands, const fs::path& folder)
{
    Run total;
    // Starts true, so an empty list of commands succeeds with zero time.
    total.ok = true;
    for (const auto& command : commands) {
        Run one = runProgram(command, folder);
        total.seconds += one.seconds;
        total.peakKiB = std::max(total.peakKiB, one.peakKiB);
        if (givesText(command))
            total.output += one.output;
        // Only the first failure's note is kept; later commands still run and still add to the
        // totals.
        if (!one.ok && total.ok) {
            total.ok = false;
            total.note = one.note;
        }
    }
    return total;
}

// Matches the bare program name exactly, so a command given with a full path is not recognised.
bool givesText(const Command& command)
{
    static const std::vector<std::string> textTools { "pdftotext", "tesseract", "pocketsphinx_continuous", "unzip",
        "head" };
    return !command.empty() && std::find(textTools.begin(), textTools.end(), command.front()) != textTools.end();
}

bool hasText(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
}

} // namespace bench

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumaro::testing {
namespace {

// Runs a program with arguments, no shell; true when it exits with status 0.
bool runMediaTool(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::filesystem::path speechWav(const std::filesystem::path& file, const std::string& voice, const std::string& words)
{
    EXPECT_TRUE(runMediaTool({ "espeak-ng", "-v", voice, "-s", "140", "-w", file.string(), words })) << file;
    return file;
}

std::filesystem::path ffmpeg(const std::filesystem::path& file, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv { "ffmpeg", "-nostdin", "-y", "-loglevel", "error" };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(file.string());
    EXPECT_TRUE(runMediaTool(argv)) << file;
    return file;
}

std::filesystem::path drawTextFont()
{
    for (const char* candidate : { "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
             "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf" }) {
        if (std::filesystem::exists(candidate))
            return candidate;
    }
    return {};
}

} // namespace lumaro::testing

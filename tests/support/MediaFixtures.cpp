#include "support/MediaFixtures.h"

#include "support/ExternalTool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumaro::testing {

std::filesystem::path speechWav(const std::filesystem::path& file, const std::string& voice, const std::string& words)
{
    EXPECT_TRUE(runTool({ "espeak-ng", "-v", voice, "-s", "140", "-w", file.string(), words })) << file;
    return file;
}

std::filesystem::path ffmpeg(const std::filesystem::path& file, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv { "ffmpeg", "-nostdin", "-y", "-loglevel", "error" };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(file.string());
    EXPECT_TRUE(runTool(argv)) << file;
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

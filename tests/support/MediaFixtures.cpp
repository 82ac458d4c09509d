/*
 * Produces audio, video and font inputs for media tests, by running external tools through
 * runTool, by looking for installed fonts or by writing WAV bytes directly. The checks are
 * EXPECT_TRUE, which records a failure without ending the test, so the path is returned even when
 * the check failed.
 */
#include "support/MediaFixtures.h"

#include "support/ExternalTool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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
    // ffmpeg applies options to the file named after them, so the output path has to come last.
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

std::filesystem::path pcmWav(const std::filesystem::path& file, std::uint32_t sampleRate, std::uint16_t channels,
    std::uint32_t frames)
{
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    // Two bytes per sample: 8000 frames of 2 channels give 32000 data bytes. The RIFF size is then
    // 32036, the 44-byte header less its first 8 bytes plus the data.
    const std::uint32_t dataBytes = frames * channels * 2u;
    bytes += "RIFF";
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(channels, 2);
    put(sampleRate, 4);
    put(sampleRate * channels * 2u, 4);
    put(channels * 2u, 2);
    put(16, 2);
    bytes += "data";
    put(dataBytes, 4);
    // The value flips between 8192 and -8192 every 8 frames, alike in all channels, so a period is
    // 16 frames: 500 Hz at a rate of 8000.
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint16_t c = 0; c < channels; ++c)
            put((i / 8) % 2 == 0 ? 0x2000u : 0xe000u, 2);
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(static_cast<bool>(out)) << file;
    return file;
}

} // namespace lumaro::testing

// Media fixtures made at test time with Debian's tools (espeak-ng, sox, ffmpeg), run
// without a shell. Each helper returns the file it wrote and fails the test when the tool fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumaro::testing {

// Speech synthesised by espeak-ng as a WAV file ("en-us", "fr").
std::filesystem::path speechWav(const std::filesystem::path& file, const std::string& voice, const std::string& words);
// ffmpeg -y -loglevel error <arguments> <file>.
std::filesystem::path ffmpeg(const std::filesystem::path& file, const std::vector<std::string>& arguments);

// A 16-bit PCM WAV file written byte by byte, whose header may declare any sample rate and
// channel count (ffmpeg writes only sensible ones); the samples are a square wave.
std::filesystem::path pcmWav(const std::filesystem::path& file, std::uint32_t sampleRate, std::uint16_t channels,
    std::uint32_t frames);

// A TrueType font for ffmpeg's drawtext, or empty when none is installed.
std::filesystem::path drawTextFont();

} // namespace lumaro::testing

// Media fixtures made at test time with Debian's tools (espeak-ng, sox, ffmpeg), run
// without a shell. Each helper returns the file it wrote and fails the test when the tool fails.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumaro::testing {

// Speech synthesised by espeak-ng as a WAV file ("en-us", "fr").
std::filesystem::path speechWav(const std::filesystem::path& file, const std::string& voice, const std::string& words);
// ffmpeg -y -loglevel error <arguments> <file>.
std::filesystem::path ffmpeg(const std::filesystem::path& file, const std::vector<std::string>& arguments);

// A TrueType font for ffmpeg's drawtext, or empty when none is installed.
std::filesystem::path drawTextFont();

} // namespace lumaro::testing

// Programs run for the extraction benchmark, each exec'd in a process of its own so that its
// wall time and peak memory are its own: /usr/bin/time, itself small, reports the peak of the
// program it runs, where a child forked from the benchmark would carry the benchmark's pages.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
    std::string output; // standard output
    std::string note;   // why the run failed
};

using Command = std::vector<std::string>;

// Runs the program (looked up in PATH) without a shell, its standard output kept; scratch
// files go in the folder.
[[nodiscard]] Run runProgram(const Command& command, const std::filesystem::path& folder);
// Several in a row: times add up, the peak is the largest, outputs are joined.
[[nodiscard]] Run runPrograms(const std::vector<Command>& commands, const std::filesystem::path& folder);

// Whether a command's output is a file's text (a text dump, recognised text, a transcript)
// rather than properties or pictures.
[[nodiscard]] bool givesText(const Command& command);
// Whether a text holds anything but white space.
[[nodiscard]] bool hasText(const std::string& text);

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

} // namespace bench

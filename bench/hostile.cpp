// Memory on hostile files: builds files that once took gigabytes (a WAV declaring a 1 Hz
// sample rate, WAVs of other rates no recording has, a PNG just under the 120-megapixel
// refusal limit, plain and interlaced, a WebP and a TIFF of that size, a large 32-bit bitmap with colour masks), runs the built lumaro-propose on
// each in a child process of its own, and prints the child's peak resident memory against
// the 600 MiB that no single file may pass. Each row also checks that the tool gave the
// right kind of answer for the file, so a run that failed early cannot pass for a frugal
// one; rows over the limit are reported, not failed. Build it with the dev preset: sanitizers multiply memory. The first argument, when
// given, is the folder to build the files in (a temporary one otherwise).
#include "support/ExternalTool.h"
#include "support/MediaFixtures.h"
#include "support/PictureFiles.h"
#include "text/Json.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace lumaro;

namespace {

constexpr long limitMiB = 600;

struct Row {
    std::string label;
    fs::path file;
    std::vector<std::string> kinds; // the summary kinds a right answer has
};

struct Run {
    bool exited = false;
    long peakKiB = 0;
    std::string output;
};

// lumaro-propose --json on the file, with no model server (port 1 answers nothing), its
// standard output kept, its peak memory from wait4.
Run propose(const fs::path& file)
{
    const fs::path output = file.string() + ".json";
    std::vector<std::string> argv { LUMARO_PROPOSE_TOOL, "--json", "--endpoint", "http://127.0.0.1:1/v1", file.string() };
    std::vector<char*> args;
    for (auto& argument : argv)
        args.push_back(argument.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Run run;
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0) { }
    run.exited = WIFEXITED(status);
    run.peakKiB = usage.ru_maxrss;
    std::ifstream in(output);
    std::getline(in, run.output);
    return run;
}

// The summary kind of the tool's answer, or the error type when it gave one.
std::string kindOf(const std::string& line)
{
    try {
        const Json answer = json::parse(line);
        for (const char* outcome : { "proposal", "nothing" })
            if (answer.contains(outcome))
                return answer[outcome]["summary"]["kind"].get<std::string>();
        if (answer.contains("error"))
            return "error " + answer["error"]["type"].get<std::string>();
    } catch (const std::exception&) {
    }
    return "no answer";
}

std::vector<Row> buildFiles(const fs::path& folder)
{
    std::vector<Row> rows;
    const std::vector<std::string> audio { "audio" };
    const std::vector<std::string> image { "screenshot", "photo", "image" };
    for (const std::uint32_t rate : { 1u, 3u, 50u, 1000u, 8000u }) {
        const std::string name = "wav-" + std::to_string(rate) + "hz.wav";
        rows.push_back({ "WAV " + std::to_string(rate) + " Hz, 65 535 samples, 2 channels",
            testing::pcmWav(folder / name, rate, 2, 65535), audio });
    }
    for (const bool interlaced : { false, true }) {
        const fs::path png = folder / (interlaced ? "png-120mp-interlaced.png" : "png-120mp.png");
        if (testing::writeGreyPng(png, 12000, 9999, [](std::uint32_t y, std::uint8_t* row) {
                std::fill_n(row, 12000, (y / 500) % 2 == 0 ? 0x00 : 0xff);
            }, interlaced))
            rows.push_back({ interlaced ? "PNG 12000 x 9999 grey, interlaced" : "PNG 12000 x 9999 grey", png, image });
    }
    // ImageMagick's default resource policy is too small for pictures of this size.
    const std::vector<std::string> magick { testing::imageMagick(), "-limit", "memory", "3GiB", "-limit", "map", "3GiB",
        "-limit", "disk", "4GiB", "-size", "12000x9999", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 5999,4999" };
    const auto withMagick = [&](const std::string& label, const fs::path& file, std::vector<std::string> options) {
        std::vector<std::string> command = magick;
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(file.string());
        if (testing::runTool(command))
            rows.push_back({ label, file, image });
    };
    withMagick("WebP 12000 x 9999 lossless", folder / "webp-120mp.webp", { "-define", "webp:lossless=true" });
    withMagick("TIFF 12000 x 9999 RGB, deflate", folder / "tiff-120mp.tiff", { "-compress", "zip", "-type", "TrueColor" });
    testing::BmpPicture bitmap;
    bitmap.width = 8000;
    bitmap.height = 6000;
    bitmap.pixel = [](int x, int) { return x % 1000 < 500 ? testing::Rgba { 0, 0, 0, 255 } : testing::Rgba { 255, 255, 255, 255 }; };
    const auto bytes = testing::bmpBytes(bitmap);
    const fs::path bmp = folder / "bmp-v5-48mp.bmp";
    std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    rows.push_back({ "BMP V5 32-bit 8000 x 6000", bmp, image });
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    const bool ownFolder = argc < 2;
    const fs::path folder = ownFolder ? fs::temp_directory_path() / ("lumaro-hostile-" + std::to_string(getpid())) : fs::path(argv[1]);
    fs::create_directories(folder);
    int over = 0;
    bool allAnswered = true;
    std::printf("%-42s %10s %8s  %s\n", "file", "peak MiB", "limit", "answer");
    for (const Row& row : buildFiles(folder)) {
        const Run run = propose(row.file);
        const std::string kind = kindOf(run.output);
        const bool rightKind = run.exited && std::find(row.kinds.begin(), row.kinds.end(), kind) != row.kinds.end();
        const long peakMiB = (run.peakKiB + 1023) / 1024;
        const bool within = peakMiB <= limitMiB;
        over += within ? 0 : 1;
        allAnswered = allAnswered && rightKind;
        std::printf("%-42s %10ld %8s  %s%s\n", row.label.c_str(), peakMiB, within ? "within" : "OVER", kind.c_str(),
            rightKind ? "" : " (FAILED: wrong kind of answer)");
        fs::remove(row.file);
        fs::remove(row.file.string() + ".json");
    }
    if (ownFolder)
        fs::remove_all(folder);
    if (over == 0)
        std::printf("every file within %ld MiB\n", limitMiB);
    else
        std::printf("%d file(s) over %ld MiB\n", over, limitMiB);
    // A wrong answer means the measurement is not of the work it names.
    return allAnswered ? 0 : 1;
}

// The folder watcher's start at the scale of a well-used Downloads folder: five folders of
// 20,000 files each, with a catch-up date before their files so that every entry is reported.
// For each folder alone it times how long start() holds its caller and how long until the last
// catch-up entry has come through the stream, and the same start without a catch-up; then the
// five started one after the other, as the application does at start-up: how long the caller
// is held in all, and how long until every catch-up is through. Every catch-up must report
// exactly its folder's files, each once, or the measurement is void and the program fails.

#include "files/FolderWatcher.h"
#include "platform/ContinuousClock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace lumaro;
namespace fs = std::filesystem;

constexpr int folderCount = 5;
constexpr int filesPerFolder = 20000;

double milliseconds(ContinuousClock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Start {
    double returned = 0;  // start() holding its caller
    double caughtUp = 0;  // start() called to the last catch-up entry taken from the stream
    std::size_t reported = 0;
    bool exact = false;   // every file of the folder, each once, and nothing else
};

Start timeStart(const fs::path& folder, std::optional<std::chrono::system_clock::time_point> since)
{
    FolderWatcher watcher(folder, { .catchUpSince = since, .rescanInterval = std::chrono::hours(1) });
    Start start;
    const auto began = ContinuousClock::now();
    const std::shared_ptr<EntryStream> stream = watcher.start();
    start.returned = milliseconds(ContinuousClock::now() - began);
    std::set<std::string> names;
    if (since) {
        while (names.size() < filesPerFolder) {
            const auto entry = stream->next();
            if (!entry)
                break;
            names.insert(entry->filename().string());
            ++start.reported;
        }
        start.caughtUp = milliseconds(ContinuousClock::now() - began);
    }
    watcher.stop();
    // Nothing may follow the catch-up: no file is made meanwhile.
    while (const auto entry = stream->next())
        ++start.reported;
    const std::size_t expected = since ? filesPerFolder : 0;
    start.exact = start.reported == expected && names.size() == expected
        && (!since || (*names.begin() == "scan_00000.pdf" && *names.rbegin() == "scan_19999.pdf"));
    return start;
}

} // namespace

int main()
{
    const fs::path root = fs::temp_directory_path() / ("lumaro-bench-watcher-" + std::to_string(::getpid()));
    std::vector<fs::path> folders;
    const auto before = std::chrono::system_clock::now() - std::chrono::minutes(1);
    for (int f = 0; f < folderCount; ++f) {
        folders.push_back(root / ("Dossier " + std::to_string(f + 1)));
        fs::create_directories(folders.back());
        for (int i = 0; i < filesPerFolder; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "scan_%05d.pdf", i);
            std::ofstream(folders.back() / name) << "x";
        }
    }

    std::printf("%d folders of %d files, started one after the other\n", folderCount, filesPerFolder);
    std::printf("%-12s %22s %22s %22s\n", "folder", "start, catch-up (ms)", "catch-up done (ms)",
        "start, none (ms)");
    bool exact = true;
    double heldWithCatchUp = 0;
    double heldWithout = 0;
    double lastCaughtUp = 0;
    for (const fs::path& folder : folders) {
        const Start withCatchUp = timeStart(folder, before);
        const Start without = timeStart(folder, std::nullopt);
        exact = exact && withCatchUp.exact && without.exact;
        heldWithCatchUp += withCatchUp.returned;
        heldWithout += without.returned;
        lastCaughtUp = std::max(lastCaughtUp, withCatchUp.caughtUp);
        std::printf("%-12s %22.2f %22.2f %22.2f%s\n", folder.filename().c_str(), withCatchUp.returned,
            withCatchUp.caughtUp, without.returned, withCatchUp.exact && without.exact ? "" : "  WRONG REPORTS");
    }
    std::printf("one at a time, caller held for the %d starts: %.2f ms with catch-up, %.2f ms without; "
                "slowest catch-up %.2f ms\n",
        folderCount, heldWithCatchUp, heldWithout, lastCaughtUp);

    // Start-up: every folder started, then every stream taken.
    std::vector<std::unique_ptr<FolderWatcher>> watchers;
    std::vector<std::shared_ptr<EntryStream>> streams;
    const auto began = ContinuousClock::now();
    for (const fs::path& folder : folders) {
        watchers.push_back(std::make_unique<FolderWatcher>(
            folder, FolderWatcher::Options { .catchUpSince = before, .rescanInterval = std::chrono::hours(1) }));
        streams.push_back(watchers.back()->start());
    }
    const double held = milliseconds(ContinuousClock::now() - began);
    std::size_t reported = 0;
    for (const auto& stream : streams)
        for (int i = 0; i < filesPerFolder && stream->next(); ++i)
            ++reported;
    const double allCaughtUp = milliseconds(ContinuousClock::now() - began);
    exact = exact && reported == std::size_t(folderCount) * filesPerFolder;
    std::printf("start-up, %d folders: caller held %.2f ms, every catch-up through after %.2f ms (%zu entries)\n",
        folderCount, held, allCaughtUp, reported);
    watchers.clear();

    fs::remove_all(root);
    if (!exact) {
        std::fprintf(stderr, "a catch-up did not report exactly the folder's files: the figures are void\n");
        return 1;
    }
    return 0;
}

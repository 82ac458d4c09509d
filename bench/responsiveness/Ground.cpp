/*
 * Writes to disk what a run starts from. The constructor fills the folders that the sizes share
 * and fixes the moment they count as added. prepare then builds one size's own folders, store and
 * settings on top, reading watched_ and watchedSince_. Each path follows from the root and the
 * count alone, so a later caller with the same count finds what prepare wrote.
 */
#include "responsiveness/Ground.h"

#include "common/SampleLetters.h"
#include "common/SeededHistory.h"
#include "model/AppSettings.h"
#include "platform/FolderBookmark.h"
#include "store/Store.h"
#include "store/WatchedFolder.h"

#include <memory>
#include <string>
#include <thread>

namespace lumaro::bench {

namespace fs = std::filesystem;

namespace {

    // Past the file times' coarse clock, so the catch-up sees the letters on the right side.
    constexpr std::chrono::milliseconds tick { 100 };

    std::shared_ptr<WatchedFolder> folderRecord(
        const fs::path& url, std::chrono::system_clock::time_point addedAt)
    {
        auto folder = std::make_shared<WatchedFolder>(url, FolderBookmark::create(url).encode());
        folder->setAddedAt(addedAt);
        return folder;
    }

} // namespace

Ground::Ground(fs::path root)
    : root_(std::move(root))
{
    for (int i = 1; i <= watchedFolders; ++i) {
        watched_.push_back(root_ / ("Dossier " + std::to_string(i)));
        writeLetters(watched_.back(), "scan%05d.txt", lettersPerFolder);
    }
    // Sleeping on both sides of the clock reading keeps it at least 100 ms from the nearest letter
    // written before or after it.
    std::this_thread::sleep_for(tick);
    watchedSince_ = std::chrono::system_clock::now();
    std::this_thread::sleep_for(tick);
    for (const auto& folder : watched_)
        writeLetters(folder, "scan%05d.txt", 1, lettersPerFolder);
}

void Ground::prepare(int count) const
{
    writeLetters(batchFolder(count), "scan%05d.txt", count);
    fs::create_directories(automaticFolder(count));
    fs::create_directories(storeFile(count).parent_path());
    Store store(storeFile(count));
    MainContext& context = store.mainContext();
    seedHistory(context, root_ / "Anciens", count);
    for (const auto& folder : watched_)
        context.insert(folderRecord(folder, watchedSince_));
    // Read after the batch letters were written, so they are older than their folder's addedAt.
    // The start-up check expects exactly five pending files, one per shared folder, and letters
    // proposed from here would break it.
    const auto now = std::chrono::system_clock::now();
    context.insert(folderRecord(batchFolder(count), now));
    auto automatic = folderRecord(automaticFolder(count), now);
    automatic->setAutomatic(true);
    context.insert(automatic);
    context.save();

    AppSettings settings(settingsFile(count));
    settings.setOnboarded(true);
    settings.setAutoThreshold(0.4);
    settings.setModelEndpoint("http://127.0.0.1:9/v1");
}

fs::path Ground::place(int count) const { return root_ / ("run " + std::to_string(count)); }
fs::path Ground::batchFolder(int count) const { return place(count) / "Téléchargements"; }
fs::path Ground::automaticFolder(int count) const { return place(count) / "Bureau"; }
fs::path Ground::storeFile(int count) const { return place(count) / "data" / "lumaro.sqlite"; }
fs::path Ground::settingsFile(int count) const { return place(count) / "config" / "lumaro.ini"; }
fs::path Ground::ledgerFile(int count) const { return place(count) / "state" / "notifications.json"; }

} // namespace lumaro::bench

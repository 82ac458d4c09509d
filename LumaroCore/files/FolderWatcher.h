// Watches one folder and reports, through a stream, every entry whose name is new since the
// last listing (files, subfolders and hidden entries alike), an entry again once its
// content has become local, and an empty placeholder again once a finished download has
// replaced it. At start it can also report the entries dated on or after a given moment
// (the catch-up). It does not judge entries: its consumer applies the eligibility tests.
//
// Each watcher owns one thread ("lumaro.watcher") that alone touches its state: the first
// listing and the catch-up, inotify events, the 300 ms debounce after them, the periodic
// rescan and the scans asked for by rescan() are serialised there. The folder's removal or
// move ends the stream.
#pragma once

#include "files/EntryStream.h"
#include "platform/FileOperations.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace lumaro {

class FolderWatcher {
public:
    using IsLocal = std::function<bool(const std::filesystem::path&)>;

    static constexpr std::chrono::milliseconds debounceDelay { 300 };

    struct Options {
        // At start, also report the entries created (else modified) on or after this moment,
        // less the file times' granularity (fileTimeGranularity()).
        std::optional<std::chrono::system_clock::time_point> catchUpSince {};
        std::chrono::nanoseconds rescanInterval = std::chrono::seconds(30);
        // Whether an entry's content is on this computer; called on the watcher's thread.
        // None: every entry is.
        IsLocal isLocal {};
        // None: the system's. Must outlive the watcher.
        const FileOperations* files = nullptr;
    };

    // No file-system access.
    FolderWatcher(std::filesystem::path url, Options options);
    // Stops watching, closes the descriptors and ends the stream.
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    [[nodiscard]] const std::filesystem::path& url() const { return url_; }

    // Starts watching and returns the stream at once: the folder's first listing and the
    // catch-up run on the watcher's thread, and the catch-up entries arrive through the
    // stream. An entry that appears after start() returns is reported. Throws, before any
    // listing, RenameError::alreadyStarted when running, RenameError::watchLimitReached or
    // instanceLimitReached when one of inotify's limits is reached, and RenameError::system
    // with the errno when the folder cannot be watched otherwise. Not to be called from the
    // watcher's own thread.
    [[nodiscard]] std::shared_ptr<EntryStream> start();
    // Ends watching, cutting short a catch-up under way; returns at once. Idempotent.
    void stop();
    // Asks for a scan now; returns at once. No effect unless running.
    void rescan();

private:
    struct Control;
    class Loop;

    const std::filesystem::path url_;
    const std::optional<std::chrono::system_clock::time_point> catchUpSince_;
    const std::chrono::nanoseconds rescanInterval_;
    const IsLocal isLocal_;
    const FileOperations& files_;

    std::mutex startMutex_;
    std::shared_ptr<Control> control_;
    std::thread thread_;
};

} // namespace lumaro

// The task that carries one watched folder's reports to the main thread: a thread of its own
// waits on the watcher's stream and hands each entry, in order, to the receiver's thread, and
// tells it once when the stream ended by itself (the folder went away). Once cancelled it
// hands over nothing more, not even what was already on its way.
#pragma once

#include "files/EntryStream.h"

#include <QObject>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace lumaro {

class FolderEventTask {
public:
    using Deliver = std::function<void(const std::filesystem::path&)>;
    using Ended = std::function<void()>;

    // deliver and ended run on the receiver's thread while the receiver exists; the task
    // must be cancelled or destroyed before the receiver is.
    FolderEventTask(std::shared_ptr<EntryStream> stream, QObject* receiver, Deliver deliver, Ended ended);
    // Cancels and waits for the thread, which wakes at once.
    ~FolderEventTask();
    FolderEventTask(const FolderEventTask&) = delete;
    FolderEventTask& operator=(const FolderEventTask&) = delete;

    // Stops handing over; the stream is given up, so the watcher stops too. Idempotent.
    void cancel();

private:
    void run(std::stop_token stop);

    const std::shared_ptr<EntryStream> stream_;
    QObject* const receiver_;
    const Deliver deliver_;
    const Ended ended_;
    // Read on the receiver's thread by whatever was posted before the cancel.
    const std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread_;
};

} // namespace lumaro

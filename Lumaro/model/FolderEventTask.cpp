/*
 * Loops on a thread of its own over a blocking stream and posts each path as a queued call to the
 * receiver. The end callback is posted the same way, so it comes after the paths. Each posted call
 * first checks the shared flag that cancel() sets.
 */
#include "model/FolderEventTask.h"

#include <QMetaObject>

namespace lumaro {

// thread_ is declared last, so run() starts only once the members it reads are built.
FolderEventTask::FolderEventTask(std::shared_ptr<EntryStream> stream, QObject* receiver, Deliver deliver, Ended ended)
    : stream_(std::move(stream))
    , receiver_(receiver)
    , deliver_(std::move(deliver))
    , ended_(std::move(ended))
    , thread_([this](std::stop_token stop) { run(std::move(stop)); })
{
}

FolderEventTask::~FolderEventTask()
{
    cancel();
}

void FolderEventTask::cancel()
{
    cancelled_->store(true);
    thread_.request_stop();
    // A thread joining itself would deadlock, so a cancel from run()'s own thread skips this.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    stream_->cancel();
}

void FolderEventTask::run(std::stop_token stop)
{
    // What is posted holds copies of the callbacks, so it never reaches into a task that is gone.
    while (std::optional<std::filesystem::path> url = stream_->next(stop)) {
        QMetaObject::invokeMethod(receiver_,
            [cancelled = cancelled_, deliver = deliver_, url = std::move(*url)] {
                if (!cancelled->load())
                    deliver(url);
            },
            Qt::QueuedConnection);
    }
    if (stop.stop_requested())
        return;
    QMetaObject::invokeMethod(receiver_,
        [cancelled = cancelled_, ended = ended_] {
            if (!cancelled->load())
                ended();
        },
        Qt::QueuedConnection);
}

} // namespace lumaro

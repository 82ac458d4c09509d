#include "files/FolderWatcher.h"

#include "files/FileIdentity.h"
#include "files/RenameError.h"
#include "platform/ContinuousClock.h"
#include "platform/DirectoryEvents.h"
#include "platform/EventNotifier.h"
#include "platform/Poll.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <future>
#include <map>
#include <set>
#include <string>
#include <system_error>

namespace lumaro {

// The part shared between the caller's side and the watcher's thread: requests and whether
// the thread runs. The stream's termination handler holds it weakly.
struct FolderWatcher::Control {
    std::mutex mutex;
    bool running = false;
    bool stopRequested = false;
    bool rescanRequested = false;
    std::unique_ptr<EventNotifier> wake;

    enum class Request { stop, rescan };

    void request(Request what)
    {
        std::lock_guard lock(mutex);
        if (!running)
            return;
        (what == Request::stop ? stopRequested : rescanRequested) = true;
        wake->notify();
    }
};

// The watcher's thread and everything only it touches.
class FolderWatcher::Loop {
public:
    // Copies the configuration, so the loop stays sound even when the watcher is released
    // from one of its own callbacks.
    Loop(const FolderWatcher& watcher, std::unique_ptr<DirectoryEvents> events, std::shared_ptr<EntryStream> stream)
        : url_(watcher.url_)
        , catchUpSince_(watcher.catchUpSince_)
        , rescanInterval_(watcher.rescanInterval_)
        , isLocal_(watcher.isLocal_)
        , files_(watcher.files_)
        , controlOwner_(watcher.control_)
        , control_(*controlOwner_)
        , events_(std::move(events))
        , stream_(std::move(stream))
    {
    }

    void run(std::promise<void> setUpDone)
    {
        setCurrentThreadName("lumaro.watcher");
        setUp();
        setUpDone.set_value();
        poll();
        stopOnLoop();
    }

private:
    void setUp()
    {
        const auto listing = files_.list(url_);
        if (!listing)
            return; // nothing known: the first good scan reports every entry
        known_ = std::set<std::string>(listing->begin(), listing->end());
        if (!catchUpSince_)
            return;
        for (const std::string& name : *listing) {
            const std::filesystem::path entry = url_ / name;
            FileStatus status;
            if (files_.status(entry, status) != 0)
                continue; // no date: not reported
            if (status.bornOrModified().timePoint() < *catchUpSince_)
                continue;
            report(name, entry, &status);
        }
    }

    // A first report of a name.
    void report(const std::string& name, const std::filesystem::path& entry, const FileStatus* known)
    {
        FileStatus fetched;
        const FileStatus* status = known;
        if (!status && files_.status(entry, fetched) == 0)
            status = &fetched;
        if (status && status->isRegularFile() && status->size == 0)
            placeholders_[name] = FileIdentity { status->device, status->inode };
        stream_->yield(entry);
        if (!isLocal_(entry))
            dataless_.insert(name);
    }

    // Browsers that create an empty file under the final name and later move the finished
    // download over it: the name is known, but it is another file now and worth a look.
    void reportReplacedPlaceholder(const std::string& name, const std::filesystem::path& entry)
    {
        const auto found = placeholders_.find(name);
        if (found == placeholders_.end())
            return;
        FileStatus status;
        if (files_.status(entry, status) != 0)
            return;
        const FileIdentity identity { status.device, status.inode };
        if (status.size == 0) {
            found->second = identity;
            return;
        }
        const bool replaced = identity != found->second;
        placeholders_.erase(found);
        if (replaced && status.isRegularFile())
            stream_->yield(entry);
    }

    void scan()
    {
        const auto listing = files_.list(url_);
        if (!listing)
            return; // a failed listing changes nothing, so the next one reports no old entry as new
        for (const std::string& name : *listing) {
            const std::filesystem::path entry = url_ / name;
            if (!known_.contains(name)) {
                report(name, entry, nullptr);
                continue;
            }
            if (dataless_.contains(name)) {
                if (isLocal_(entry)) {
                    dataless_.erase(name);
                    stream_->yield(entry);
                }
                continue;
            }
            reportReplacedPlaceholder(name, entry);
        }
        known_ = std::set<std::string>(listing->begin(), listing->end());
        std::erase_if(dataless_, [this](const std::string& name) { return !known_.contains(name); });
        std::erase_if(placeholders_, [this](const auto& item) { return !known_.contains(item.first); });
    }

    void poll()
    {
        using namespace std::chrono;
        auto rescanDeadline = ContinuousClock::now() + rescanInterval_;
        constexpr auto noScanPending = ContinuousClock::time_point::max();
        auto debounceDeadline = noScanPending;
        for (;;) {
            const auto now = ContinuousClock::now();
            const auto next = std::min(rescanDeadline, debounceDeadline);
            const auto wait = next <= now ? milliseconds(0) : ceil<milliseconds>(next - now);
            const int descriptors[2] = { events_->descriptor(), control_.wake->descriptor() };
            bool readable[2] = { false, false };
            pollReadable(descriptors, readable, wait);

            bool stopRequested = false;
            bool rescanRequested = false;
            if (readable[1]) {
                std::lock_guard lock(control_.mutex);
                control_.wake->drain();
                stopRequested = std::exchange(control_.stopRequested, false);
                rescanRequested = std::exchange(control_.rescanRequested, false);
            }
            if (stopRequested)
                return;
            if (readable[0]) {
                const DirectoryEvents::Summary summary = events_->read();
                if (summary.folderGone)
                    return;
                // A lost event is as good as a change: the debounced scan lists everything.
                if (summary.entriesChanged || summary.overflowed)
                    debounceDeadline = ContinuousClock::now() + debounceDelay;
            }
            if (rescanRequested)
                scan();
            const auto after = ContinuousClock::now();
            if (debounceDeadline <= after) {
                debounceDeadline = noScanPending;
                scan();
            }
            if (rescanDeadline <= after) {
                scan();
                rescanDeadline += rescanInterval_;
                if (rescanDeadline <= after)
                    rescanDeadline = after + rescanInterval_;
            }
        }
    }

    // Sources first, then the stream, so nothing is reported after the end.
    void stopOnLoop()
    {
        events_.reset();
        {
            std::lock_guard lock(control_.mutex);
            control_.running = false;
            control_.stopRequested = false;
            control_.rescanRequested = false;
        }
        stream_->finish();
    }

    const std::filesystem::path url_;
    const std::optional<std::chrono::system_clock::time_point> catchUpSince_;
    const std::chrono::nanoseconds rescanInterval_;
    const IsLocal isLocal_;
    const FileOperations& files_;
    const std::shared_ptr<Control> controlOwner_;
    Control& control_;
    std::unique_ptr<DirectoryEvents> events_;
    std::shared_ptr<EntryStream> stream_;
    std::set<std::string> known_;
    std::set<std::string> dataless_;
    std::map<std::string, FileIdentity> placeholders_; // reported while empty
};

FolderWatcher::FolderWatcher(std::filesystem::path url, Options options)
    : url_(std::move(url))
    , catchUpSince_(options.catchUpSince)
    , rescanInterval_(options.rescanInterval)
    , isLocal_(options.isLocal ? std::move(options.isLocal) : IsLocal([](const std::filesystem::path&) { return true; }))
    , files_(options.files ? *options.files : FileOperations::system())
    , control_(std::make_shared<Control>())
{
}

FolderWatcher::~FolderWatcher()
{
    stop();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach(); // released from one of its own callbacks: the loop ends by itself
        else
            thread_.join();
    }
}

std::shared_ptr<EntryStream> FolderWatcher::start()
{
    std::lock_guard startLock(startMutex_);
    {
        std::lock_guard lock(control_->mutex);
        if (control_->running)
            throw RenameError::alreadyStarted();
    }
    if (thread_.joinable())
        thread_.join(); // an earlier run that has ended

    // The watch exists before the first listing, so nothing created meanwhile is missed.
    int error = 0;
    auto events = DirectoryEvents::open(url_, error);
    if (!events)
        throw RenameError::system(error);
    if (!control_->wake) {
        control_->wake = EventNotifier::create();
        if (!control_->wake)
            throw RenameError::system(errno != 0 ? errno : EMFILE);
    }
    control_->wake->drain();

    auto stream = std::make_shared<EntryStream>();
    {
        std::lock_guard lock(control_->mutex);
        control_->running = true;
        control_->stopRequested = false;
        control_->rescanRequested = false;
    }
    // The thread owns the promise: start() may return the moment the value is set.
    std::promise<void> setUpDone;
    auto setUp = setUpDone.get_future();
    auto loop = std::make_unique<Loop>(*this, std::move(events), stream);
    try {
        thread_ = std::thread([loop = std::move(loop), setUpDone = std::move(setUpDone)]() mutable {
            loop->run(std::move(setUpDone));
        });
    } catch (const std::system_error& error) {
        std::lock_guard lock(control_->mutex);
        control_->running = false;
        throw RenameError::system(error.code().value());
    }
    setUp.wait();

    std::weak_ptr<Control> control = control_;
    stream->setTerminationHandler([control] {
        if (auto alive = control.lock())
            alive->request(Control::Request::stop);
    });
    return stream;
}

void FolderWatcher::stop()
{
    control_->request(Control::Request::stop);
}

void FolderWatcher::rescan()
{
    control_->request(Control::Request::rescan);
}

} // namespace lumaro

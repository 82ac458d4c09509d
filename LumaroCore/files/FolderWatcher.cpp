#include "files/FolderWatcher.h"

#include "files/FileIdentity.h"
#include "files/RenameError.h"
#include "platform/ContinuousClock.h"
#include "platform/DirectoryEvents.h"
#include "platform/EventNotifier.h"
#include "platform/FileTimeGranularity.h"
#include "platform/Poll.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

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

    // Whether a stop waits, without taking the request: the poll loop takes it.
    [[nodiscard]] bool stopWaiting()
    {
        std::lock_guard lock(mutex);
        return stopRequested;
    }
};

namespace {

RenameError startFailure(const DirectoryEvents::OpenFailure& failure)
{
    switch (failure.kind) {
    case DirectoryEvents::OpenFailure::Kind::watchLimit:
        return RenameError::watchLimitReached(failure.limit);
    case DirectoryEvents::OpenFailure::Kind::instanceLimit:
        return RenameError::instanceLimitReached(failure.limit);
    case DirectoryEvents::OpenFailure::Kind::system:
        break;
    }
    return RenameError::system(failure.errorNumber);
}

} // namespace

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

    void run()
    {
        setCurrentThreadName("lumaro.watcher");
        bool scanOwed = false;
        if (setUp(scanOwed))
            poll(scanOwed);
        stopOnLoop();
    }

private:
    // The first listing and the catch-up. False when a stop or the folder's end came first.
    bool setUp(bool& scanOwed)
    {
        std::set<std::string> caughtUp;
        if (const auto listing = files_.list(url_)) {
            known_ = std::set<std::string>(listing->begin(), listing->end());
            if (catchUpSince_ && !catchUp(*listing, caughtUp))
                return false;
        } // else nothing known: the first good scan reports every entry

        // The watch was set before start() returned and this listing ran later: an entry
        // that arrived in between is new even though the listing saw it, so the next scan
        // reports it, unless the catch-up just did.
        std::set<std::string> arrived;
        const DirectoryEvents::Summary summary = events_->read(&arrived);
        if (summary.folderGone)
            return false;
        for (const std::string& name : arrived)
            if (!caughtUp.contains(name))
                known_.erase(name);
        scanOwed = summary.entriesChanged || summary.overflowed;
        return true;
    }

    bool catchUp(const std::vector<std::string>& listing, std::set<std::string>& caughtUp)
    {
        // File times lag the clock catchUpSince was read from by up to the granularity.
        const auto since = *catchUpSince_
            - std::chrono::duration_cast<std::chrono::system_clock::duration>(fileTimeGranularity());
        for (const std::string& name : listing) {
            if (control_.stopWaiting())
                return false;
            const std::filesystem::path entry = url_ / name;
            FileStatus status;
            if (files_.status(entry, status) != 0)
                continue; // no date: not reported
            if (status.bornOrModified().timePoint() < since)
                continue;
            report(name, entry, &status);
            caughtUp.insert(name);
        }
        return true;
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

    void poll(bool scanOwed)
    {
        using namespace std::chrono;
        auto rescanDeadline = ContinuousClock::now() + rescanInterval_;
        constexpr auto noScanPending = ContinuousClock::time_point::max();
        auto debounceDeadline = scanOwed ? ContinuousClock::now() + debounceDelay : noScanPending;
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

    // The watch exists before the first listing, so nothing created meanwhile is missed,
    // and what cannot be watched is known at once.
    DirectoryEvents::OpenFailure failure;
    auto events = DirectoryEvents::open(url_, failure);
    if (!events)
        throw startFailure(failure);
    if (!control_->wake) {
        control_->wake = EventNotifier::create();
        if (!control_->wake)
            throw RenameError::system(errno != 0 ? errno : EMFILE);
    }
    control_->wake->drain();

    auto stream = std::make_shared<EntryStream>();
    std::weak_ptr<Control> control = control_;
    stream->setTerminationHandler([control] {
        if (auto alive = control.lock())
            alive->request(Control::Request::stop);
    });
    {
        std::lock_guard lock(control_->mutex);
        control_->running = true;
        control_->stopRequested = false;
        control_->rescanRequested = false;
    }
    auto loop = std::make_unique<Loop>(*this, std::move(events), stream);
    try {
        thread_ = std::thread([loop = std::move(loop)] { loop->run(); });
    } catch (const std::system_error& error) {
        std::lock_guard lock(control_->mutex);
        control_->running = false;
        throw RenameError::system(error.code().value());
    }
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

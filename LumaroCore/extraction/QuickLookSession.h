// One cancellable thumbnail request. generate() makes the thumbnail on a thread of the
// session's own and waits for it; cancel(), from any thread at any time, stops that work
// (killing a running thumbnailer) and releases the waiter with nothing. Exactly one result
// reaches the waiter; a cancellation that comes first, even before generate() started,
// wins. The session's lock guards only the resumer field and the resumer's lock only its
// flag; the two are never held together.
#pragma once

#include "extraction/ContinuationResumer.h"
#include "extraction/Thumbnailer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace lumaro {

class QuickLookSession {
public:
    // What makes the picture; the thumbnailer by default, a stand-in in tests.
    using Generator = std::function<std::optional<Bitmap>(const ThumbnailRequest&, std::stop_token)>;

    QuickLookSession(Generator generator, ThumbnailRequest request);
    explicit QuickLookSession(ThumbnailRequest request);
    // Stops the work and waits for its thread, so nothing it started outlives the session.
    ~QuickLookSession();
    QuickLookSession(const QuickLookSession&) = delete;
    QuickLookSession& operator=(const QuickLookSession&) = delete;

    // Starts the request and waits for its picture or the cancellation. Called once.
    [[nodiscard]] std::optional<ImageBox> generate();
    // Safe at any time and more than once.
    void cancel();

private:
    Generator generator_;
    ThumbnailRequest request_;
    std::stop_source stop_;
    std::mutex lock_; // guards resumer_ and cancelled_ only
    std::shared_ptr<ContinuationResumer> resumer_;
    bool cancelled_ = false;
    std::jthread worker_;
};

} // namespace lumaro

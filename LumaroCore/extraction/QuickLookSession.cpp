#include "extraction/QuickLookSession.h"

#include <utility>

namespace lumaro {

QuickLookSession::QuickLookSession(Generator generator, ThumbnailRequest request)
    : generator_(std::move(generator)), request_(std::move(request)) { }

QuickLookSession::QuickLookSession(ThumbnailRequest request)
    : QuickLookSession(
        [](const ThumbnailRequest& r, std::stop_token stop) { return Thumbnailer {}.generate(r, std::move(stop)); },
        std::move(request)) { }

QuickLookSession::~QuickLookSession()
{
    stop_.request_stop();
    if (worker_.joinable())
        worker_.join();
}

std::optional<ImageBox> QuickLookSession::generate()
{
    auto resumer = std::make_shared<ContinuationResumer>();
    {
        const std::lock_guard guard(lock_);
        // A cancellation that came before the request started must still end the wait.
        if (cancelled_)
            return std::nullopt;
        resumer_ = resumer;
    }
    worker_ = std::jthread([generator = generator_, request = request_, stop = stop_.get_token(), resumer] {
        std::optional<ImageBox> result;
        // A failing generator means no picture; escaping this thread would end the process.
        try {
            if (auto image = generator(request, stop))
                result = ImageBox { std::move(*image) };
        } catch (...) {
            result.reset();
        }
        (void)resumer->resume(std::move(result)); // dropped when the cancellation came first
    });
    return resumer->wait();
}

void QuickLookSession::cancel()
{
    std::shared_ptr<ContinuationResumer> resumer;
    {
        const std::lock_guard guard(lock_);
        cancelled_ = true;
        resumer = std::exchange(resumer_, nullptr);
    }
    // The waiter is released before the work is stopped: a generator that answers the stop
    // with a picture must not beat the cancellation to it.
    if (resumer)
        (void)resumer->resume(std::nullopt);
    stop_.request_stop();
}

} // namespace lumaro

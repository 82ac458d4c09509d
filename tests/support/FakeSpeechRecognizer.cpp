/*
 * Plays a recogniser whose answers are set by the test. Starting a session copies the results and
 * the hang flag, so later changes to the recogniser do not affect it, while the counters stay
 * shared and can be read after the session is gone.
 */
#include "support/FakeSpeechRecognizer.h"

#include "text/Dates.h"

#include <condition_variable>
#include <mutex>

namespace lumaro::testing {
namespace {

class FakeSession final : public SpeechRecognizer::Session {
public:
    FakeSession(const FakeSpeechRecognizer& owner) : results_(owner.results), hangs_(owner.hangs), counters_(owner.counters) { }

    void feed(std::span<const std::int16_t> samples, std::stop_token stop) override
    {
        counters_->samples += static_cast<long>(samples.size());
        if (hangs_) {
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            // The predicate stays false, so the wait ends when stop is requested, at once if it
            // already was.
            never.wait(lock, stop, [] { return false; });
            ++counters_->stopsSeen;
        }
    }
    std::vector<std::string> finish(std::stop_token) override { return results_; }

private:
    std::vector<std::string> results_;
    bool hangs_;
    std::shared_ptr<FakeSpeechRecognizer::Counters> counters_;
};

} // namespace

std::optional<std::string> FakeSpeechRecognizer::supportedLocale(std::string_view equivalentTo) const
{
    // Only the language codes are compared, and the answer is the installed locale, not the one
    // asked for.
    if (text::languageCode(equivalentTo) == text::languageCode(installed))
        return installed;
    return std::nullopt;
}

std::unique_ptr<SpeechRecognizer::Session> FakeSpeechRecognizer::startSession(std::string_view) const
{
    ++counters->sessions;
    return std::make_unique<FakeSession>(*this);
}

} // namespace lumaro::testing

#include "extraction/SpeechTranscription.h"

#include "extraction/SpeechPauses.h"
#include "platform/MediaFile.h"
#include "platform/Processors.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

namespace lumaro {

namespace {

constexpr auto partSamples = static_cast<std::size_t>(SpeechTranscription::partSeconds * MediaFile::speechSampleRate);
constexpr auto roundSamples = static_cast<std::size_t>(SpeechTranscription::roundSeconds * MediaFile::speechSampleRate);
// How far a cut may move from its equal place to find a pause.
constexpr std::size_t cutReach = 4 * MediaFile::speechSampleRate;
// What a piece's decoder hears before the piece. Measured on read speech, three seconds
// bring the pieces' words back to those of one decoder over the whole recording.
constexpr std::size_t leadInSamples = 3 * MediaFile::speechSampleRate;

// Runs work(i) for every i below count, each on a thread of its own, and rethrows the first
// failure once all have ended.
template <class Work>
void sideBySide(std::size_t count, const Work& work)
{
    std::vector<std::exception_ptr> failures(count);
    {
        std::vector<std::jthread> threads;
        threads.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            threads.emplace_back([&work, &failures, i] {
                try {
                    work(i);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
        }
    }
    for (const auto& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace

std::size_t SpeechTranscription::sessionsFor(std::optional<double> seconds)
{
    const std::size_t allowed = std::min<std::size_t>(maxSessions, availableProcessors());
    if (!seconds)
        return allowed;
    if (!(*seconds > partSeconds))
        return 1;
    const double parts = std::ceil(*seconds / partSeconds);
    return parts < static_cast<double>(allowed) ? static_cast<std::size_t>(parts) : allowed;
}

SpeechTranscription::Sessions SpeechTranscription::startSessions(const SpeechRecognizer& recognizer,
    std::string_view locale, std::size_t count)
{
    Sessions sessions(std::max<std::size_t>(count, 1));
    if (sessions.size() == 1) {
        sessions.front() = recognizer.startSession(locale);
    } else {
        // Loading the models takes about half a second per session; side by side it costs one.
        sideBySide(sessions.size(), [&](std::size_t i) { sessions[i] = recognizer.startSession(locale); });
    }
    std::erase(sessions, nullptr);
    return sessions;
}

SpeechTranscription::SpeechTranscription(Sessions sessions) : sessions_(std::move(sessions)) { }

void SpeechTranscription::feed(std::span<const std::int16_t> samples, std::stop_token stop)
{
    if (sessions_.empty() || stop.stop_requested())
        return;
    if (sessions_.size() == 1) {
        sessions_.front()->feed(samples, stop);
        return;
    }
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    // A round ends at the quietest point near its length, so more than that is gathered.
    while (pending_.size() - roundStart_ >= roundSamples + cutReach && !stop.stop_requested()) {
        const std::size_t cut = SpeechPauses::quietestPoint(pending_, roundStart_ + roundSamples - cutReach,
            roundStart_ + roundSamples + cutReach);
        decodeRound(std::span<const std::int16_t>(pending_).first(cut), stop);
        // The end of this round leads into the next one.
        const std::size_t kept = std::min(leadInSamples, cut);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(cut - kept));
        roundStart_ = kept;
    }
}

std::vector<std::string> SpeechTranscription::finish(std::stop_token stop)
{
    if (sessions_.empty())
        return {};
    if (sessions_.size() == 1)
        return sessions_.front()->finish(stop);
    if (pending_.size() > roundStart_)
        decodeRound(pending_, stop);
    pending_.clear();
    roundStart_ = 0;
    return std::move(results_);
}

void SpeechTranscription::decodeRound(std::span<const std::int16_t> samples, std::stop_token stop)
{
    const std::span<const std::int16_t> round = samples.subspan(roundStart_);
    const std::size_t wanted = (round.size() + partSamples - 1) / partSamples;
    const std::size_t parts = std::clamp<std::size_t>(wanted, 1, sessions_.size());
    std::vector<std::size_t> bounds { roundStart_ };
    // Pieces stay within a third of their equal length, so none is left with twice another's work.
    const std::size_t reach = std::min(cutReach, round.size() / parts / 3);
    for (const std::size_t cut : SpeechPauses::cuts(round, parts, reach))
        bounds.push_back(roundStart_ + cut);
    bounds.push_back(samples.size());

    std::vector<std::vector<std::string>> pieces(bounds.size() - 1);
    sideBySide(pieces.size(), [&](std::size_t i) {
        SpeechRecognizer::Session& session = *sessions_[i];
        // A decoder fresh to a voice misjudges its loudness and its pauses at first: it hears
        // the seconds before its piece, and what it makes of them is dropped (the piece before
        // has them). The first piece of the recording starts fresh, as one listening would.
        const std::size_t from = bounds[i] > leadInSamples ? bounds[i] - leadInSamples : 0;
        if (from < bounds[i]) {
            session.feed(samples.subspan(from, bounds[i] - from), stop);
            (void)session.finish(stop);
        }
        session.feed(samples.subspan(bounds[i], bounds[i + 1] - bounds[i]), stop);
        pieces[i] = session.finish(stop);
    });
    for (auto& piece : pieces)
        results_.insert(results_.end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
}

} // namespace lumaro

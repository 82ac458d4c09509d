// Whether titles can come from the local model server the settings name, or the French
// reason why not. Only refresh() writes the status; the windows and the pipeline read it.
//
// A check is a task this status owns. A newer check supersedes the one under way: the older
// is stopped and its answer, should it come all the same, is never applied, so the status is
// always the answer of the latest settings asked. On Linux the server is a program of its own
// that may start after us or come back after a stop, so a status that says it is not there for
// a reason that can pass is asked again before a file is read once the last check is old.
#pragma once

#include "model/AppLogger.h"
#include "model/AppSettings.h"
#include "model/Lifetime.h"
#include "model/ObservedValue.h"
#include "naming/FoundationNameGenerator.h"
#include "platform/ContinuousClock.h"
#include "platform/ModelServer.h"

#include <qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace lumaro {

class ModelStatus : public ObservedValue<FoundationNameGenerator::Availability> {
public:
    using Availability = FoundationNameGenerator::Availability;
    using Clock = std::function<ContinuousClock::time_point()>;

    // How old the last check must be before a file's reading asks again.
    static constexpr std::chrono::seconds recheckAfter { 30 };

    // Available until the first answer. The settings and the logger outlive this; clock is
    // the continuous clock unless a test gives another.
    ModelStatus(const AppSettings& settings, const AppLogger& logger, Clock clock = {});
    // Stops the check under way; its answer is dropped.
    ~ModelStatus() override;

    // Starts a check of the server of the settings (off the main thread, up to a couple of
    // seconds), superseding the one under way. Its answer is stored and logged when it differs
    // from the status held; when the model is there, the server is asked to load it. Nothing
    // after close().
    void refresh();
    // Ends when the latest check has ended, at once when none is under way.
    [[nodiscard]] QCoro::Task<> checked();
    [[nodiscard]] bool checking() const { return check_ && !check_->isReady(); }
    // Whether a file about to be read should wait for a check first: the model is not there
    // for a reason that can pass (no server answering, the model loading, a server without
    // the model), no check is under way and the last one was asked over 30 s ago.
    [[nodiscard]] bool isDueForCheck() const;
    // The end of the run: the check under way is stopped and no other starts.
    void close();

    // The model server the settings name, made afresh so a changed setting applies at once.
    [[nodiscard]] std::shared_ptr<ModelServer> makeServer() const;

private:
    struct Answer {
        Availability availability;
        bool mayPass = false;
    };

    QCoro::Task<> ask(std::uint64_t generation, std::stop_token stop);
    void apply(const Answer& answer);

    const AppSettings& settings_;
    const AppLogger& logger_;
    const Clock clock_;
    std::uint64_t generation_ = 0;
    std::stop_source checkStop_;
    std::optional<QCoro::Task<>> check_;
    std::optional<ContinuousClock::time_point> lastAsked_;
    bool answered_ = false;
    bool mayPass_ = false;
    bool closed_ = false;
    Lifetime lifetime_;
};

} // namespace lumaro

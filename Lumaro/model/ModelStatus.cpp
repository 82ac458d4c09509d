#include "model/ModelStatus.h"

#include "model/OffMainThread.h"
#include "platform/CancellationError.h"
#include "platform/OpenAiModelServer.h"
#include "text/Dates.h"

#include <string>
#include <utility>

namespace lumaro {
namespace {

// A server that is not answering, still loading, or lacks the model may be fine a minute
// later; one that is not on this computer, or a model that cannot take the language, is not.
bool mayPass(ModelServer::Status status)
{
    switch (status) {
    case ModelServer::Status::notAnswering:
    case ModelServer::Status::notReady:
    case ModelServer::Status::unavailable:
        return true;
    case ModelServer::Status::available:
    case ModelServer::Status::notEligible:
        break;
    }
    return false;
}

} // namespace

ModelStatus::ModelStatus(const AppSettings& settings, const AppLogger& logger, Clock clock)
    : ObservedValue(Availability::available())
    , settings_(settings)
    , logger_(logger)
    , clock_(clock ? std::move(clock) : Clock([] { return ContinuousClock::now(); }))
{
}

ModelStatus::~ModelStatus() { checkStop_.request_stop(); }

std::shared_ptr<ModelServer> ModelStatus::makeServer() const
{
    ModelServer::Configuration configuration;
    configuration.endpoint = settings_.modelEndpoint();
    configuration.model = settings_.modelName();
    return std::make_shared<OpenAiModelServer>(std::move(configuration));
}

void ModelStatus::refresh()
{
    if (closed_)
        return;
    checkStop_.request_stop();
    checkStop_ = std::stop_source();
    lastAsked_ = clock_();
    QCoro::Task<> check = ask(++generation_, checkStop_.get_token());
    check_ = std::move(check);
}

QCoro::Task<> ModelStatus::checked()
{
    if (!checking())
        co_return;
    // The check's own task; nothing of this status is touched once it has ended.
    co_await *check_;
}

bool ModelStatus::isDueForCheck() const
{
    if (closed_ || get().isAvailable() || !mayPass_ || checking())
        return false;
    return !lastAsked_ || clock_() - *lastAsked_ > recheckAfter;
}

void ModelStatus::close()
{
    closed_ = true;
    checkStop_.request_stop();
}

QCoro::Task<> ModelStatus::ask(std::uint64_t generation, std::stop_token stop)
{
    const Lifetime::Watch watch = lifetime_.watch();
    const std::string language = text::currentLocale();
    std::shared_ptr<ModelServer> server = makeServer();
    // The answer takes up to the server check's own limit; the window stays responsive.
    auto asking = [language, server, stop] {
        const ModelServer::Status status = server->status(stop);
        return Answer { FoundationNameGenerator::availability(status, language, *server), mayPass(status) };
    };
    QCoro::Task<Answer> answering = offMainThread(std::move(asking));
    std::optional<Answer> answer;
    try {
        answer = co_await std::move(answering);
    } catch (const CancellationError&) {
        // Superseded or closed: the answer would be stale.
        co_return;
    }
    if (!watch.alive() || generation != generation_ || closed_)
        co_return;
    apply(*answer);
    if (answer->availability.isAvailable()) {
        // The generator is made only to warm the model; the jobs make their own.
        const FoundationNameGenerator generator(language, FoundationNameGenerator::standardTimeout, server);
        generator.prewarm();
    }
}

void ModelStatus::apply(const Answer& answer)
{
    mayPass_ = answer.mayPass;
    // The status held before the first answer is a placeholder: the first answer is news.
    if (get() != answer.availability || !answered_)
        logger_.modelStatus(answer.availability.isAvailable(), answer.availability.reason());
    answered_ = true;
    // Last: a view told of the change may end the coordinator.
    set(answer.availability);
}

} // namespace lumaro

#include "model/ModelStatus.h"

#include "model/OffMainThread.h"
#include "platform/OpenAiModelServer.h"
#include "text/Dates.h"

namespace lumaro {

ModelStatus::ModelStatus(const AppSettings& settings)
    : ObservedValue(Availability::available())
    , settings_(settings)
{
}

std::shared_ptr<ModelServer> ModelStatus::makeServer() const
{
    ModelServer::Configuration configuration;
    configuration.endpoint = settings_.modelEndpoint();
    configuration.model = settings_.modelName();
    return std::make_shared<OpenAiModelServer>(std::move(configuration));
}

QCoro::Task<> ModelStatus::refresh()
{
    const std::string language = text::currentLocale();
    std::shared_ptr<ModelServer> server = makeServer();
    // The answer takes up to the server check's own limit; the window stays responsive.
    auto ask = [language, server] { return FoundationNameGenerator::availability(language, *server); };
    QCoro::Task<Availability> asking = offMainThread(std::move(ask));
    const Availability answer = co_await std::move(asking);
    set(answer);
    if (answer.isAvailable()) {
        // The generator is made only to warm the model; the jobs make their own.
        const FoundationNameGenerator generator(language, FoundationNameGenerator::standardTimeout, server);
        generator.prewarm();
    }
}

} // namespace lumaro

#include "model/AppModel.h"

#include "model/OffMainThread.h"
#include "platform/OpenAiModelServer.h"
#include "text/Dates.h"

#include <chrono>

namespace lumaro {

std::shared_ptr<ModelServer> AppModel::makeModelServer() const
{
    ModelServer::Configuration configuration;
    configuration.endpoint = settings_.modelEndpoint();
    configuration.model = settings_.modelName();
    return std::make_shared<OpenAiModelServer>(std::move(configuration));
}

QCoro::Task<> AppModel::refreshModelStatus()
{
    const std::string language = text::currentLocale();
    std::shared_ptr<ModelServer> server = makeModelServer();
    // The answer takes up to the server check's own limit; the window stays responsive.
    auto ask = [language, server] { return FoundationNameGenerator::availability(language, *server); };
    QCoro::Task<Availability> asking = offMainThread(std::move(ask));
    const Availability answer = co_await std::move(asking);
    setModelStatus(answer);
    if (answer.isAvailable()) {
        // The generator is made only to warm the model; the jobs make their own.
        const FoundationNameGenerator generator(language, FoundationNameGenerator::standardTimeout, server);
        generator.prewarm();
    }
}

} // namespace lumaro

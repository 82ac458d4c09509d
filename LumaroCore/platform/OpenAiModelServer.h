// A local model server that speaks the OpenAI-compatible chat API (Ollama, llama-server,
// LM Studio, LocalAI): GET {endpoint}/models for availability, POST {endpoint}/chat/completions
// for an answer. Only loopback endpoints are used (127.0.0.0/8, ::1, and the name localhost
// when it resolves to them alone); the connection is checked again as it is opened. No proxy,
// http only, no redirects, bounded responses; models the server relays to another machine are
// refused. The address is checked by LoopbackEndpoint and each request made by
// ModelServerTransfer; this class speaks the API and reads its answers.
#pragma once

#include "platform/ContinuousClock.h"
#include "platform/ModelServer.h"
#include "platform/ModelServerTransfer.h"

#include <mutex>
#include <string>

namespace lumaro {

class OpenAiModelServer final : public ModelServer {
public:
    explicit OpenAiModelServer(Configuration configuration);

    [[nodiscard]] Status status(std::stop_token stop) override;
    [[nodiscard]] bool supportsLanguage(std::string_view languageCode) const override;
    [[nodiscard]] std::string respond(const Request& request, std::stop_token stop) override;
    void prewarm(std::string instructions) override;

    [[nodiscard]] const Configuration& configuration() const { return configuration_; }

    // A model that the server only relays to a machine elsewhere (Ollama's "-cloud" suffix
    // or tag, as in "gpt-oss:120b-cloud" or "glm-4.6:cloud").
    [[nodiscard]] static bool isRelayedModel(std::string_view name);
    // Whether an endpoint would be used: http on a loopback host. Makes no connection.
    [[nodiscard]] static bool isAcceptedEndpoint(const std::string& endpoint);

    // The largest body read from the server.
    static constexpr std::size_t maxResponseBytes = ModelServerTransfer::maxResponseBytes;
    // The limit of an availability check.
    static constexpr std::chrono::seconds statusLimit { 2 };
    // The limit of a warm-up request: loading a model can take a while.
    static constexpr std::chrono::seconds prewarmLimit { 120 };

    // The configured model, else the one the server listed at the last check; empty when
    // neither is known.
    [[nodiscard]] std::string knownModel();

private:
    void rememberListedModel(const std::string& model);

    const Configuration configuration_;
    std::mutex mutex_;
    // The first model the server listed at the last check, used when none is configured.
    std::string listedModel_;
};

} // namespace lumaro

// The local language model, as the title generator needs it: is it there, and one
// schema-constrained answer to a pair of instructions and prompt. The model runs in a server
// on this machine (Ollama, llama-server, LM Studio, LocalAI); nothing is sent anywhere else
// and nothing is ever downloaded. Implementations are safe to call from several threads.
#pragma once

#include "text/Json.h"

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class ModelServer {
public:
    // Filled by the application from its settings.
    struct Configuration {
        // The API root; only loopback hosts are accepted.
        std::string endpoint = "http://127.0.0.1:11434/v1";
        // Empty: the first model that the server lists.
        std::string model;
        // Language codes ("fr", "en") the model handles; empty: every language.
        std::vector<std::string> languages;
    };

    enum class Status {
        available,
        notEligible,  // the endpoint is not on loopback, or the model runs elsewhere
        notAnswering, // switched off, or no server answering
        notReady,     // the server is still loading the model
        unavailable,  // anything else, such as a model the server does not have
    };

    struct Request {
        std::string instructions;
        std::string prompt;
        // The answer's JSON schema and the name it is sent under.
        std::string schemaName;
        Json schema;
        int maxTokens = 64;
        // The transfer is aborted at this limit even if nobody asks it to stop.
        std::chrono::nanoseconds hardLimit = std::chrono::seconds(16);
    };

    virtual ~ModelServer() = default;

    // Asks the server. Throws CancellationError when stop fires.
    [[nodiscard]] virtual Status status(std::stop_token stop) = 0;
    [[nodiscard]] virtual bool supportsLanguage(std::string_view languageCode) const = 0;
    // The answer's message content, unparsed. Throws ModelServerError, or CancellationError
    // once stop fires (the transfer is then aborted).
    [[nodiscard]] virtual std::string respond(const Request& request, std::stop_token stop) = 0;
    // Makes the server load the model, in the background; returns at once, never fails.
    virtual void prewarm(std::string instructions) = 0;
};

} // namespace lumaro

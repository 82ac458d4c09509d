// Titles from the local language model. Each request checks that the model is there and
// handles the language, takes the process-wide busy flag (ActiveGeneration), sends fixed
// instructions (French, or English naming the target language) with the summary's prompt
// description and the one-field answer schema, and gives up at its deadline. The title comes
// back as the model wrote it; the pipeline cleans it and falls back on any failure.
//
// Throws NameGenerationError (modelUnavailable with the French reason, busy, timeout),
// CancellationError when the caller's stop token fires, or the ModelServerError of a failed
// request, unchanged. The model is a setting on this platform, so the generator is given it.
#pragma once

#include "naming/TitleGenerating.h"
#include "platform/ModelServer.h"

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace lumaro {

class FoundationNameGenerator final : public TitleGenerating {
public:
    class Availability {
    public:
        [[nodiscard]] static Availability available() { return Availability(true, {}); }
        [[nodiscard]] static Availability unavailable(std::string reason) { return Availability(false, std::move(reason)); }
        [[nodiscard]] bool isAvailable() const { return available_; }
        // The French reason when unavailable; empty otherwise.
        [[nodiscard]] const std::string& reason() const { return reason_; }
        friend bool operator==(const Availability&, const Availability&) = default;

    private:
        Availability(bool available, std::string reason) : available_(available), reason_(std::move(reason)) { }
        bool available_;
        std::string reason_;
    };

    // The language is a locale identifier ("fr-FR", "de"); the timeout bounds one generation.
    FoundationNameGenerator(std::string language, std::chrono::nanoseconds timeout, std::shared_ptr<ModelServer> model)
        : language(std::move(language)), timeout(timeout), model(std::move(model)) { }

    std::string language;
    std::chrono::nanoseconds timeout;
    // Without one, the model is unavailable.
    std::shared_ptr<ModelServer> model;

    // Asks the server (within its own short limit). Throws only CancellationError.
    [[nodiscard]] static Availability availability(std::string_view language, ModelServer& model, std::stop_token stop = {});
    // The answer for a status the server has given; the language is checked only when the model is there.
    [[nodiscard]] static Availability availability(
        ModelServer::Status status, std::string_view language, const ModelServer& model);

    [[nodiscard]] std::string generateTitle(const ContentSummary& summary, std::stop_token stop) override;
    // Asks the server to load the model in the background; touches no busy flag.
    void prewarm() const;
    // The instruction text for the generator's language.
    [[nodiscard]] std::string instructions() const;
    // The user message: the summary's description and the answer's schema.
    [[nodiscard]] std::string prompt(const ContentSummary& summary) const;

    // The generator's answer length, in tokens.
    static constexpr int maxResponseTokens = 64;
    // The timeout the application gives the generator of each job.
    static constexpr std::chrono::seconds standardTimeout { 8 };
};

} // namespace lumaro

/*
 * Turns availability checks and prompts into HTTP requests to a local server, and its JSON answers
 * into a status or a message text. Both paths parse the endpoint afresh, settle on a model name,
 * refuse a relayed one, and only then trust what the server sends back. The name comes from the
 * configuration or, failing that, from the first entry of the model list, which is remembered
 * under a mutex and shared by checks, answers and warm-ups. JSON decoding failures are translated
 * here, so callers see a status or a ModelServerError instead.
 */
#include "platform/OpenAiModelServer.h"

#include "platform/ModelServerError.h"
#include "platform/ModelServerTransfer.h"
#include "text/Unicode.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

namespace lumaro {

namespace {

using ModelServerTransfer::Reply;

// The model identifiers of a /models answer, in the server's order.
std::vector<std::string> listedModels(const std::string& body)
{
    // A body that does not parse raises DecodingError, as does a missing list below; status()
    // turns that into unavailable, firstListedModel() into invalidResponse.
    const Json answer = json::parse(body);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_array())
        throw DecodingError("models: no data list");
    std::vector<std::string> models;
    // Entries without a string id are skipped, so one odd entry does not spoil the list. An empty
    // list is returned as such, and the callers decide what it means.
    for (const Json& entry : answer["data"])
        if (entry.is_object() && entry.contains("id") && entry["id"].is_string())
            models.push_back(entry["id"].get<std::string>());
    return models;
}

// Ollama lists "name:latest" for a model that users name without its tag.
bool isListed(const std::vector<std::string>& models, const std::string& model)
{
    // The tag is added to the configured name only: "name" matches a listed "name:latest", but a
    // configured "name:latest" does not match a listed "name".
    return std::any_of(models.begin(), models.end(),
        [&](const std::string& listed) { return listed == model || listed == model + ":latest"; });
}

// The first model of a /models answer, for a configuration that names none.
std::string firstListedModel(const LoopbackEndpoint& endpoint, ContinuousClock::time_point deadline,
    const std::stop_token& stop)
{
    const Reply reply = ModelServerTransfer::perform(endpoint, "/models", nullptr, deadline, stop);
    if (reply.status != 200)
        throw ModelServerError::httpStatus(reply.status);
    std::vector<std::string> models;
    try {
        // Translated here because respond() calls this outside its own try block and promises its
        // callers ModelServerError.
        models = listedModels(reply.body);
    } catch (const DecodingError&) {
        throw ModelServerError::invalidResponse();
    }
    if (models.empty())
        throw ModelServerError::invalidResponse();
    return models.front();
}

// Takes the text of the first choice and ignores any others. Each level is checked before it is
// indexed, since indexing a const Json with an absent key is undefined. Malformed JSON leaves as
// DecodingError, which respond() converts.
std::string messageContent(const std::string& body)
{
    const Json answer = json::parse(body);
    if (!answer.is_object() || !answer.contains("choices") || !answer["choices"].is_array()
        || answer["choices"].empty())
        throw ModelServerError::invalidResponse();
    const Json& choice = answer["choices"][0];
    if (!choice.is_object() || !choice.contains("message") || !choice["message"].is_object())
        throw ModelServerError::invalidResponse();
    // An answer cut at the token limit is not a complete answer, even if it happens to parse.
    if (choice.contains("finish_reason") && choice["finish_reason"] == "length")
        throw ModelServerError::invalidResponse();
    const Json& message = choice["message"];
    if (!message.contains("content") || !message["content"].is_string())
        throw ModelServerError::invalidResponse();
    return message["content"].get<std::string>();
}

std::string requestBody(const std::string& model, const ModelServer::Request& request)
{
    Json body = Json::object();
    body["model"] = model;
    body["messages"] = Json::array({
        Json { { "role", "system" }, { "content", request.instructions } },
        Json { { "role", "user" }, { "content", request.prompt } },
    });
    // Temperature 0 and a fixed seed ask for the same answer to the same prompt, as far as the
    // server honours them.
    body["temperature"] = 0;
    body["seed"] = 0;
    body["max_tokens"] = request.maxTokens;
    // messageContent() parses one complete JSON body, which a streamed answer would not be.
    body["stream"] = false;
    // A null schema, as in a warm-up request, leaves the answer's form free.
    if (!request.schema.is_null()) {
        // The OpenAI form, which Ollama and current llama-server read, and llama-server's
        // own field, which older versions need: they accept the first and ignore its schema.
        body["response_format"] = Json { { "type", "json_schema" },
            { "json_schema", Json { { "name", request.schemaName }, { "strict", true }, { "schema", request.schema } } } };
        body["json_schema"] = request.schema;
    }
    // Invalid UTF-8 in the instructions or prompt becomes replacement characters; the default
    // handler would throw instead.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A server that answers, but not as a model server should, is unavailable; only a model that
// cannot run here at all is not eligible.
ModelServer::Status statusAfter(const ModelServerError& error)
{
    switch (error.errorCase()) {
    case ModelServerError::Case::notEligible:
        return ModelServer::Status::notEligible;
    case ModelServerError::Case::notAnswering:
    case ModelServerError::Case::timedOut:
        return ModelServer::Status::notAnswering;
    case ModelServerError::Case::httpStatus:
    case ModelServerError::Case::invalidResponse:
    case ModelServerError::Case::clientFailure:
        break;
    }
    return ModelServer::Status::unavailable;
}

} // namespace

OpenAiModelServer::OpenAiModelServer(Configuration configuration) : configuration_(std::move(configuration)) { }

bool OpenAiModelServer::isRelayedModel(std::string_view name)
{
    // The views below point into this string, so it has to outlive them.
    const std::string lower = text::lowercased(name);
    const auto colon = lower.rfind(':');
    // Splits at the last colon: "gpt-oss:120b-cloud" gives base "gpt-oss" and tag "120b-cloud",
    // which matches by its ending. Without a colon the whole name is the base and the tag is
    // empty.
    const std::string_view base = std::string_view(lower).substr(0, colon == std::string::npos ? lower.size() : colon);
    const std::string_view tag = colon == std::string::npos ? std::string_view() : std::string_view(lower).substr(colon + 1);
    return base.ends_with("-cloud") || tag == "cloud" || tag.ends_with("-cloud");
}

bool OpenAiModelServer::isAcceptedEndpoint(const std::string& endpoint)
{
    return LoopbackEndpoint::parse(endpoint).has_value();
}

bool OpenAiModelServer::supportsLanguage(std::string_view languageCode) const
{
    const auto& languages = configuration_.languages;
    if (languages.empty())
        return true;
    // Only case is ignored: "EN" matches "en", but "en-US" does not.
    const std::string code = text::lowercased(languageCode);
    return std::any_of(languages.begin(), languages.end(),
        [&](const std::string& listed) { return text::lowercased(listed) == code; });
}

ModelServer::Status OpenAiModelServer::status(std::stop_token stop)
{
    const auto endpoint = LoopbackEndpoint::parse(configuration_.endpoint);
    // A configured relayed model is refused before any request is made.
    if (!endpoint || (!configuration_.model.empty() && isRelayedModel(configuration_.model)))
        return Status::notEligible;
    std::vector<std::string> models;
    try {
        const Reply reply = ModelServerTransfer::perform(
            *endpoint, "/models", nullptr, ContinuousClock::now() + statusLimit, stop);
        // Tested before the general case, because 503 here means a model still loading and is
        // worth asking about again.
        if (reply.status == 503)
            return Status::notReady;
        if (reply.status != 200)
            return Status::unavailable;
        models = listedModels(reply.body);
    } catch (const ModelServerError& error) {
        return statusAfter(error);
    } catch (const DecodingError&) {
        return Status::unavailable;
    }
    if (!configuration_.model.empty())
        return isListed(models, configuration_.model) ? Status::available : Status::unavailable;
    if (models.empty())
        return Status::unavailable;
    // Without a configured model only the first entry counts, as it is the one respond() would
    // use. It is remembered only after passing this check.
    if (isRelayedModel(models.front()))
        return Status::notEligible;
    rememberListedModel(models.front());
    return Status::available;
}

std::string OpenAiModelServer::knownModel()
{
    if (!configuration_.model.empty())
        return configuration_.model;
    // Only the listed name needs the lock, since the configuration is const. A copy is returned,
    // so the caller's name stays valid when another thread replaces it.
    std::lock_guard lock(mutex_);
    return listedModel_;
}

void OpenAiModelServer::rememberListedModel(const std::string& model)
{
    std::lock_guard lock(mutex_);
    listedModel_ = model;
}

std::string OpenAiModelServer::respond(const Request& request, std::stop_token stop)
{
    const auto endpoint = LoopbackEndpoint::parse(configuration_.endpoint);
    if (!endpoint)
        throw ModelServerError::notEligible();
    // One deadline covers both requests: with a limit of 16 seconds, a model listing that takes 3
    // leaves 13 for the answer.
    const auto deadline = ContinuousClock::now() + request.hardLimit;
    std::string model = knownModel();
    if (model.empty()) {
        model = firstListedModel(*endpoint, deadline, stop);
        rememberListedModel(model);
    }
    // Placed after the lookup so that it covers a configured, a remembered and a freshly listed
    // name alike, before the prompt is sent.
    if (isRelayedModel(model))
        throw ModelServerError::notEligible();
    const std::string body = requestBody(model, request);
    const Reply reply = ModelServerTransfer::perform(*endpoint, "/chat/completions", &body, deadline, stop);
    if (reply.status != 200)
        throw ModelServerError::httpStatus(reply.status);
    try {
        return messageContent(reply.body);
    } catch (const DecodingError&) {
        throw ModelServerError::invalidResponse();
    }
}

void OpenAiModelServer::prewarm(std::string instructions)
{
    Request request;
    request.instructions = std::move(instructions);
    // One token is enough to make the server load the model. An answer cut at that limit makes
    // respond() throw, which the thread swallows.
    request.maxTokens = 1;
    request.hardLimit = prewarmLimit;
    Configuration configuration = configuration_;
    // Passing on a name already known spares the warm-up its own model listing; if it is empty,
    // respond() looks one up.
    configuration.model = knownModel();
    // The thread owns its own client, so the caller may drop this one at once. One warm-up
    // runs at a time, and the process stops and joins it before it exits.
    static struct WarmUp {
        std::mutex mutex;
        std::jthread thread;
    } warmUp;
    std::lock_guard lock(warmUp.mutex);
    try {
        // The new thread is created first; assigning it then asks the previous one to stop, which
        // aborts its transfer, and joins it. If creation throws, the assignment never happens and
        // the earlier warm-up carries on.
        warmUp.thread = std::jthread([configuration = std::move(configuration), request = std::move(request)](
                                         std::stop_token stop) {
            try {
                OpenAiModelServer server(configuration);
                (void)server.respond(request, stop);
            } catch (...) {
                // A warm-up that fails changes nothing: the first real request loads the model.
            }
        });
    } catch (const std::system_error&) {
        // No thread: no warm-up.
    }
}

} // namespace lumaro

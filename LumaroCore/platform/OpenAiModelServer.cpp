#include "platform/OpenAiModelServer.h"

#include "platform/CancellationError.h"
#include "platform/ModelServerError.h"
#include "text/Unicode.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace lumaro {

namespace {

void initializeCurl()
{
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialized)
        throw ModelServerError::notAnswering();
}

// 127.0.0.0/8.
bool isLoopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

bool isLoopbackAddress(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return isLoopback(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

// The endpoint as it will be used: rebuilt from its parts (no user name, query or fragment),
// and for the name localhost the loopback addresses curl must connect to.
struct Endpoint {
    std::string base; // "http://host:port/path", without a trailing slash
    std::string pinnedAddresses; // a CURLOPT_RESOLVE entry, or empty for an address literal
};

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> urlPart(CURLU* url, CURLUPart what, unsigned int flags = 0)
{
    char* part = nullptr;
    if (curl_url_get(url, what, &part, flags) != CURLUE_OK || part == nullptr)
        return std::nullopt;
    std::string copy(part);
    curl_free(part);
    return copy;
}

// Resolves the name localhost; nothing unless every address it has is loopback.
std::optional<std::string> loopbackAddressesOfLocalhost()
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo("localhost", nullptr, &hints, &found) != 0)
        return std::nullopt;
    std::string addresses;
    bool allLoopback = found != nullptr;
    for (const addrinfo* entry = found; entry != nullptr && allLoopback; entry = entry->ai_next) {
        allLoopback = isLoopbackAddress(entry->ai_addr);
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = entry->ai_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr);
        if (allLoopback && inet_ntop(entry->ai_family, raw, text, sizeof text) != nullptr) {
            if (!addresses.empty())
                addresses += ',';
            addresses += entry->ai_family == AF_INET6 ? "[" + std::string(text) + "]" : std::string(text);
        }
    }
    freeaddrinfo(found);
    if (!allLoopback || addresses.empty())
        return std::nullopt;
    return addresses;
}

std::optional<Endpoint> loopbackEndpoint(const std::string& text)
{
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    const auto host = urlPart(url.get(), CURLUPART_HOST);
    const auto port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto path = urlPart(url.get(), CURLUPART_PATH).value_or("");
    if (scheme != "http" || !host || !port || urlPart(url.get(), CURLUPART_ZONEID))
        return std::nullopt;

    Endpoint endpoint;
    in_addr v4 {};
    in6_addr v6 {};
    if (host->size() > 2 && host->front() == '[' && host->back() == ']') {
        const std::string literal = host->substr(1, host->size() - 2);
        if (inet_pton(AF_INET6, literal.c_str(), &v6) != 1 || !IN6_IS_ADDR_LOOPBACK(&v6))
            return std::nullopt;
    } else if (inet_pton(AF_INET, host->c_str(), &v4) == 1) {
        if (!isLoopback(v4))
            return std::nullopt;
    } else if (text::lowercased(*host) == "localhost") {
        const auto addresses = loopbackAddressesOfLocalhost();
        if (!addresses)
            return std::nullopt;
        endpoint.pinnedAddresses = *host + ":" + *port + ":" + *addresses;
    } else {
        return std::nullopt;
    }
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    endpoint.base = "http://" + *host + ":" + *port + path;
    return endpoint;
}

// The last guard: curl may only ever open a socket to a loopback address.
curl_socket_t openLoopbackSocket(void*, curlsocktype purpose, curl_sockaddr* address)
{
    if (purpose != CURLSOCKTYPE_IPCXN || !isLoopbackAddress(&address->addr))
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct Body {
    std::string bytes;
    bool oversized = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* context)
{
    auto* body = static_cast<Body*>(context);
    const size_t length = size * count;
    if (body->bytes.size() + length > OpenAiModelServer::maxResponseBytes) {
        body->oversized = true;
        return 0; // aborts the transfer
    }
    body->bytes.append(data, length);
    return length;
}

struct Reply {
    long status = 0;
    std::string body;
};

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One request, aborted when stop fires or the deadline passes. The multi interface lets a
// stop callback wake the transfer at once; the wait is also re-checked against the
// continuous clock every second, since curl's own timers stop during a suspend.
Reply perform(const Endpoint& endpoint, const char* path, const std::string* postBody,
    ContinuousClock::time_point deadline, const std::stop_token& stop)
{
    initializeCurl();
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        throw ModelServerError::notAnswering();

    const std::string url = endpoint.base + path;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const char* header : { "Content-Type: application/json", "Accept: application/json", "Expect:" })
        headers.reset(curl_slist_append(headers.release(), header));
    std::unique_ptr<curl_slist, ListDeleter> resolve;
    if (!endpoint.pinnedAddresses.empty())
        resolve.reset(curl_slist_append(nullptr, endpoint.pinnedAddresses.c_str()));
    Body body;

    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 0L);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, openLoopbackSocket);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (resolve)
        curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve.get());
    if (postBody) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    }

    if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK)
        throw ModelServerError::notAnswering();
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach { multi.get(), handle };
    // Declared after the handles, so it is gone before they are cleaned up.
    const std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });

    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            throw ModelServerError::notAnswering();
        if (running == 0)
            break;
        if (stop.stop_requested())
            throw CancellationError();
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - ContinuousClock::now());
        if (remaining.count() <= 0)
            throw ModelServerError::timedOut();
        const int waitMs = static_cast<int>(std::min<std::chrono::milliseconds::rep>(remaining.count(), 1000));
        if (curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr) != CURLM_OK)
            throw ModelServerError::notAnswering();
    }

    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            result = message->data.result;
    switch (result) {
    case CURLE_OK:
        break;
    case CURLE_WRITE_ERROR:
        throw body.oversized ? ModelServerError::invalidResponse() : ModelServerError::notAnswering();
    case CURLE_UNSUPPORTED_PROTOCOL:
        throw ModelServerError::notEligible();
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        throw ModelServerError::notAnswering();
    default:
        throw ModelServerError::invalidResponse();
    }
    Reply reply;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(body.bytes);
    return reply;
}

// The model identifiers of a /models answer, in the server's order.
std::vector<std::string> listedModels(const std::string& body)
{
    const Json answer = json::parse(body);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_array())
        throw DecodingError("models: no data list");
    std::vector<std::string> models;
    for (const Json& entry : answer["data"])
        if (entry.is_object() && entry.contains("id") && entry["id"].is_string())
            models.push_back(entry["id"].get<std::string>());
    return models;
}

// Ollama lists "name:latest" for a model that users name without its tag.
bool isListed(const std::vector<std::string>& models, const std::string& model)
{
    return std::any_of(models.begin(), models.end(),
        [&](const std::string& listed) { return listed == model || listed == model + ":latest"; });
}

// The first model of a /models answer, for a configuration that names none.
std::string firstListedModel(const Endpoint& endpoint, ContinuousClock::time_point deadline,
    const std::stop_token& stop)
{
    const Reply reply = perform(endpoint, "/models", nullptr, deadline, stop);
    if (reply.status != 200)
        throw ModelServerError::httpStatus(reply.status);
    std::vector<std::string> models;
    try {
        models = listedModels(reply.body);
    } catch (const DecodingError&) {
        throw ModelServerError::invalidResponse();
    }
    if (models.empty())
        throw ModelServerError::invalidResponse();
    return models.front();
}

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
    body["temperature"] = 0;
    body["seed"] = 0;
    body["max_tokens"] = request.maxTokens;
    body["stream"] = false;
    if (!request.schema.is_null()) {
        // The OpenAI form, which Ollama and current llama-server read, and llama-server's
        // own field, which older versions need: they accept the first and ignore its schema.
        body["response_format"] = Json { { "type", "json_schema" },
            { "json_schema", Json { { "name", request.schemaName }, { "strict", true }, { "schema", request.schema } } } };
        body["json_schema"] = request.schema;
    }
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

OpenAiModelServer::OpenAiModelServer(Configuration configuration) : configuration_(std::move(configuration)) { }

bool OpenAiModelServer::isRelayedModel(std::string_view name)
{
    const std::string lower = text::lowercased(name);
    const auto colon = lower.rfind(':');
    const std::string_view base = std::string_view(lower).substr(0, colon == std::string::npos ? lower.size() : colon);
    const std::string_view tag = colon == std::string::npos ? std::string_view() : std::string_view(lower).substr(colon + 1);
    return base.ends_with("-cloud") || tag == "cloud" || tag.ends_with("-cloud");
}

bool OpenAiModelServer::isAcceptedEndpoint(const std::string& endpoint)
{
    return loopbackEndpoint(endpoint).has_value();
}

bool OpenAiModelServer::supportsLanguage(std::string_view languageCode) const
{
    const auto& languages = configuration_.languages;
    if (languages.empty())
        return true;
    const std::string code = text::lowercased(languageCode);
    return std::any_of(languages.begin(), languages.end(),
        [&](const std::string& listed) { return text::lowercased(listed) == code; });
}

ModelServer::Status OpenAiModelServer::status(std::stop_token stop)
{
    const auto endpoint = loopbackEndpoint(configuration_.endpoint);
    if (!endpoint || (!configuration_.model.empty() && isRelayedModel(configuration_.model)))
        return Status::notEligible;
    std::vector<std::string> models;
    try {
        const Reply reply = perform(*endpoint, "/models", nullptr, ContinuousClock::now() + statusLimit, stop);
        if (reply.status == 503)
            return Status::notReady;
        if (reply.status != 200)
            return Status::unavailable;
        models = listedModels(reply.body);
    } catch (const ModelServerError& error) {
        switch (error.errorCase()) {
        case ModelServerError::Case::notEligible:
            return Status::notEligible;
        case ModelServerError::Case::notAnswering:
        case ModelServerError::Case::timedOut:
            return Status::notAnswering;
        default:
            return Status::unavailable;
        }
    } catch (const DecodingError&) {
        return Status::unavailable;
    }
    if (!configuration_.model.empty())
        return isListed(models, configuration_.model) ? Status::available : Status::unavailable;
    if (models.empty())
        return Status::unavailable;
    if (isRelayedModel(models.front()))
        return Status::notEligible;
    rememberListedModel(models.front());
    return Status::available;
}

std::string OpenAiModelServer::knownModel()
{
    if (!configuration_.model.empty())
        return configuration_.model;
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
    const auto endpoint = loopbackEndpoint(configuration_.endpoint);
    if (!endpoint)
        throw ModelServerError::notEligible();
    const auto deadline = ContinuousClock::now() + request.hardLimit;
    std::string model = knownModel();
    if (model.empty()) {
        model = firstListedModel(*endpoint, deadline, stop);
        rememberListedModel(model);
    }
    if (isRelayedModel(model))
        throw ModelServerError::notEligible();
    const std::string body = requestBody(model, request);
    const Reply reply = perform(*endpoint, "/chat/completions", &body, deadline, stop);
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
    request.maxTokens = 1;
    request.hardLimit = prewarmLimit;
    Configuration configuration = configuration_;
    configuration.model = knownModel();
    // The thread owns its own client, so the caller may drop this one at once. One warm-up
    // runs at a time, and the process stops and joins it before it exits.
    static struct WarmUp {
        std::mutex mutex;
        std::jthread thread;
    } warmUp;
    std::lock_guard lock(warmUp.mutex);
    try {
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

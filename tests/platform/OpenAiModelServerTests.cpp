#include "platform/CancellationError.h"
#include "platform/ModelServerError.h"
#include "platform/OpenAiModelServer.h"
#include "support/LoopbackHttpServer.h"
#include "support/OpenAiAnswers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

using namespace lumaro;
using namespace lumaro::testing;
using namespace std::chrono_literals;

namespace {

ModelServer::Request titleRequest(std::chrono::nanoseconds hardLimit = 30s)
{
    ModelServer::Request request;
    request.instructions = "Tu nommes des fichiers.";
    request.prompt = "Type : document PDF\nTexte lu : aucun";
    request.schemaName = "ProposedName";
    request.schema = Json { { "type", "object" } };
    request.hardLimit = hardLimit;
    return request;
}

OpenAiModelServer clientOf(const std::string& endpoint, std::string model = {})
{
    ModelServer::Configuration configuration;
    configuration.endpoint = endpoint;
    configuration.model = std::move(model);
    return OpenAiModelServer(configuration);
}

template <class F>
std::optional<ModelServerError> serverError(F&& call)
{
    try {
        (void)call();
    } catch (const ModelServerError& error) {
        return error;
    }
    return std::nullopt;
}

HttpResponse rawAnswer(std::string bytes)
{
    HttpResponse response;
    response.raw = std::move(bytes);
    return response;
}

// A server listing one model and answering every completion with a title; the test may
// replace either answer.
struct ModelHost {
    std::mutex mutex;
    std::function<HttpResponse(const HttpRequest&)> models = [](const HttpRequest&) { return modelList({ "llama3.2:3b" }); };
    std::function<HttpResponse(const HttpRequest&)> chat
        = [](const HttpRequest&) { return chatAnswer(R"({"title": "Facture EDF"})"); };
    LoopbackHttpServer server { [this](const HttpRequest& request) {
        std::lock_guard lock(mutex);
        return request.target.ends_with("/models") ? models(request) : chat(request);
    } };

    std::string endpoint() const { return server.origin() + "/v1"; }
    void onModels(std::function<HttpResponse(const HttpRequest&)> f)
    {
        std::lock_guard lock(mutex);
        models = std::move(f);
    }
    void onChat(std::function<HttpResponse(const HttpRequest&)> f)
    {
        std::lock_guard lock(mutex);
        chat = std::move(f);
    }
};

} // namespace

TEST(OpenAiModelServer, AcceptsOnlyHttpOnLoopback)
{
    const struct {
        const char* endpoint;
        bool accepted;
    } cases[] = {
        { "http://127.0.0.1:11434/v1", true },
        { "http://127.0.0.1:11434/v1/", true },
        { "http://127.8.9.10:8080/v1", true },
        { "http://[::1]:8080/v1", true },
        { "http://localhost:11434/v1", true },
        { "http://LOCALHOST:11434/v1", true },
        { "https://127.0.0.1:11434/v1", false },
        { "ftp://127.0.0.1/v1", false },
        { "127.0.0.1:11434/v1", false },
        { "", false },
        { "http://0.0.0.0:11434/v1", false },
        { "http://192.168.1.10:11434/v1", false },
        { "http://128.0.0.1:11434/v1", false },
        { "http://[::ffff:192.0.2.1]:11434/v1", false },
        { "http://[fe80::1%25lo]:11434/v1", false },
        { "http://example.com/v1", false },
        { "http://127.0.0.1.example.com/v1", false },
        { "http://localhost.example.com/v1", false },
        { "http://127.0.0.1:11434@192.0.2.1/v1", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        EXPECT_EQ(OpenAiModelServer::isAcceptedEndpoint(c.endpoint), c.accepted);
    }
}

TEST(OpenAiModelServer, RefusesAnEndpointOffLoopbackWithoutConnecting)
{
    ModelHost host;
    // Read naively, these would reach the test's server; curl's reading sends them elsewhere.
    const std::string port = std::to_string(host.server.port());
    for (const std::string& endpoint : { "http://127.0.0.1:" + port + "@192.0.2.1:" + port + "/v1",
             "https://127.0.0.1:" + port + "/v1", "http://192.0.2.1:" + port + "/v1" }) {
        SCOPED_TRACE(endpoint);
        auto client = clientOf(endpoint);
        EXPECT_EQ(client.status({}), ModelServer::Status::notEligible);
        EXPECT_EQ(serverError([&] { return client.respond(titleRequest(), {}); }), ModelServerError::notEligible());
    }
    EXPECT_EQ(host.server.connections(), 0);
}

TEST(OpenAiModelServer, RefusesModelsThatRunElsewhere)
{
    const struct {
        const char* name;
        bool relayed;
    } names[] = { { "gpt-oss:120b-cloud", true }, { "glm-4.6:cloud", true }, { "kimi-k2-cloud", true },
        { "Qwen3-Coder:480B-Cloud", true }, { "llama3.2:3b", false }, { "cloudy-llama:7b", false },
        { "mistral-cloud-free:latest", false } };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(OpenAiModelServer::isRelayedModel(n.name), n.relayed);
    }

    ModelHost host;
    host.onModels([](const HttpRequest&) { return modelList({ "gpt-oss:120b-cloud", "llama3.2:3b" }); });
    auto configured = clientOf(host.endpoint(), "gpt-oss:120b-cloud");
    EXPECT_EQ(configured.status({}), ModelServer::Status::notEligible);
    EXPECT_EQ(serverError([&] { return configured.respond(titleRequest(), {}); }), ModelServerError::notEligible());
    EXPECT_EQ(host.server.connections(), 0);

    // The default is the first listed model, which here is relayed: nothing is sent to it.
    auto byDefault = clientOf(host.endpoint());
    EXPECT_EQ(byDefault.status({}), ModelServer::Status::notEligible);
    EXPECT_EQ(serverError([&] { return byDefault.respond(titleRequest(), {}); }), ModelServerError::notEligible());
    for (const auto& request : host.server.requests())
        EXPECT_EQ(request.method, "GET");
}

TEST(OpenAiModelServer, StatusReadsTheServersAnswer)
{
    ModelHost host;
    const struct {
        const char* label;
        std::function<HttpResponse(const HttpRequest&)> models;
        const char* configuredModel;
        ModelServer::Status expected;
    } cases[] = {
        { "first listed", [](const HttpRequest&) { return modelList({ "llama3.2:3b", "qwen2.5:7b" }); }, "",
            ModelServer::Status::available },
        { "configured and listed", [](const HttpRequest&) { return modelList({ "llama3.2:3b", "qwen2.5:7b" }); },
            "qwen2.5:7b", ModelServer::Status::available },
        { "configured, not listed", [](const HttpRequest&) { return modelList({ "llama3.2:3b" }); }, "qwen2.5:7b",
            ModelServer::Status::unavailable },
        { "loading", [](const HttpRequest&) { return loadingModel(); }, "", ModelServer::Status::notReady },
        { "server error", [](const HttpRequest&) { return errorAnswer(500, "boom"); }, "",
            ModelServer::Status::unavailable },
        { "malformed list", [](const HttpRequest&) { return HttpResponse::json("{\"data\": "); }, "",
            ModelServer::Status::unavailable },
        { "no list", [](const HttpRequest&) { return HttpResponse::json(R"({"models": []})"); }, "",
            ModelServer::Status::unavailable },
        { "oversized",
            [](const HttpRequest&) {
                return HttpResponse::json(R"({"data": [{"id": ")" + std::string(OpenAiModelServer::maxResponseBytes, 'x')
                    + R"("}]})");
            },
            "", ModelServer::Status::unavailable },
        { "no answer within its limit",
            [](const HttpRequest&) {
                HttpResponse late = modelList({ "llama3.2:3b" });
                late.delay = 30s;
                return late;
            },
            "", ModelServer::Status::notAnswering },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        host.onModels(c.models);
        EXPECT_EQ(clientOf(host.endpoint(), c.configuredModel).status({}), c.expected);
    }

    const int closedPort = [] {
        LoopbackHttpServer gone([](const HttpRequest&) { return HttpResponse {}; });
        return gone.port();
    }();
    EXPECT_EQ(clientOf("http://127.0.0.1:" + std::to_string(closedPort) + "/v1").status({}),
        ModelServer::Status::notAnswering);
}

TEST(OpenAiModelServer, RespondReturnsTheMessageContentOfTheListedModel)
{
    ModelHost host;
    auto client = clientOf(host.endpoint());
    EXPECT_EQ(client.respond(titleRequest(), {}), R"({"title": "Facture EDF"})");
    const auto requests = host.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/v1/models");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/v1/chat/completions");
    EXPECT_EQ(requests[1].headers.at("content-type"), "application/json");
    const Json body = Json::parse(requests[1].body);
    EXPECT_EQ(body["model"], "llama3.2:3b");
    EXPECT_EQ(body["messages"][0], (Json { { "role", "system" }, { "content", "Tu nommes des fichiers." } }));
    EXPECT_EQ(body["messages"][1]["content"], "Type : document PDF\nTexte lu : aucun");
}

TEST(OpenAiModelServer, BadAnswersAreErrors)
{
    ModelHost host;
    const struct {
        const char* label;
        std::function<HttpResponse(const HttpRequest&)> chat;
        ModelServerError expected;
    } cases[] = {
        { "not found", [](const HttpRequest&) { return errorAnswer(404, "model not found"); }, ModelServerError::httpStatus(404) },
        { "loading", [](const HttpRequest&) { return loadingModel(); }, ModelServerError::httpStatus(503) },
        { "not JSON", [](const HttpRequest&) { return HttpResponse::json("<html>"); }, ModelServerError::invalidResponse() },
        { "no choices", [](const HttpRequest&) { return HttpResponse::json(R"({"choices": []})"); },
            ModelServerError::invalidResponse() },
        { "content not a string",
            [](const HttpRequest&) { return HttpResponse::json(R"({"choices": [{"message": {"content": null}}]})"); },
            ModelServerError::invalidResponse() },
        { "cut short", [](const HttpRequest&) { return chatAnswer(R"({"title": "Fac)", "length"); },
            ModelServerError::invalidResponse() },
        { "oversized", [](const HttpRequest&) { return chatAnswer(std::string(OpenAiModelServer::maxResponseBytes, 'x')); },
            ModelServerError::invalidResponse() },
        { "not HTTP", [](const HttpRequest&) { return rawAnswer("SSH-2.0-OpenSSH_9.2p1\r\n"); },
            ModelServerError::invalidResponse() },
        { "body cut short",
            [](const HttpRequest&) { return rawAnswer("HTTP/1.1 200 OK\r\nContent-Length: 90\r\n\r\n{\"choices\""); },
            ModelServerError::invalidResponse() },
        { "closed without a word", [](const HttpRequest&) { return rawAnswer(""); }, ModelServerError::notAnswering() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        host.onChat(c.chat);
        auto client = clientOf(host.endpoint(), "llama3.2:3b");
        EXPECT_EQ(serverError([&] { return client.respond(titleRequest(), {}); }), c.expected);
    }
}

TEST(OpenAiModelServer, FollowsNoRedirect)
{
    LoopbackHttpServer elsewhere([](const HttpRequest&) { return modelList({ "llama3.2:3b" }); });
    ModelHost host;
    const auto redirect = [&](const HttpRequest& request) {
        HttpResponse moved;
        moved.status = 302;
        moved.headers.emplace_back("Location", elsewhere.origin() + request.target);
        return moved;
    };
    host.onModels(redirect);
    host.onChat(redirect);
    EXPECT_EQ(clientOf(host.endpoint()).status({}), ModelServer::Status::unavailable);
    auto client = clientOf(host.endpoint(), "llama3.2:3b");
    EXPECT_EQ(serverError([&] { return client.respond(titleRequest(), {}); }), ModelServerError::httpStatus(302));
    EXPECT_EQ(elsewhere.connections(), 0);
}

TEST(OpenAiModelServer, IgnoresProxySettings)
{
    ModelHost host;
    // A proxy that would swallow every request; it must never be asked.
    LoopbackHttpServer proxy([](const HttpRequest&) { return errorAnswer(502, "proxy"); });
    const char* names[] = { "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY" };
    for (const char* name : names)
        setenv(name, proxy.origin().c_str(), 1);
    EXPECT_EQ(clientOf(host.endpoint()).status({}), ModelServer::Status::available);
    for (const char* name : names)
        unsetenv(name);
    EXPECT_EQ(proxy.connections(), 0);
    EXPECT_EQ(host.server.connections(), 1);
}

TEST(OpenAiModelServer, AbortsAtTheHardLimitOrWhenAskedToStop)
{
    ModelHost host;
    host.onChat([](const HttpRequest&) {
        HttpResponse late = chatAnswer(R"({"title": "Trop tard"})");
        late.delay = 60s;
        return late;
    });
    auto client = clientOf(host.endpoint(), "llama3.2:3b");
    EXPECT_EQ(serverError([&] { return client.respond(titleRequest(300ms), {}); }), ModelServerError::timedOut());
    EXPECT_TRUE(host.server.waitForAbandoned(1, 10s));

    // Stopped mid-transfer: the call ends at once, not after the server's minute.
    auto stop = std::make_shared<std::stop_source>();
    auto call = std::async(std::launch::async, [&client, stop] { return client.respond(titleRequest(), stop->get_token()); });
    ASSERT_TRUE(host.server.waitForRequests(2, 10s));
    stop->request_stop();
    EXPECT_THROW(call.get(), CancellationError);
    EXPECT_TRUE(host.server.waitForAbandoned(2, 10s));
}

TEST(OpenAiModelServer, ReachesServersOnIpv6LoopbackAndLocalhost)
{
    std::unique_ptr<LoopbackHttpServer> v6;
    try {
        v6 = std::make_unique<LoopbackHttpServer>([](const HttpRequest&) { return modelList({ "llama3.2:3b" }); }, true);
    } catch (const std::system_error&) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    EXPECT_EQ(clientOf(v6->origin() + "/v1").status({}), ModelServer::Status::available);

    ModelHost host;
    EXPECT_EQ(clientOf("http://localhost:" + std::to_string(host.server.port()) + "/v1").status({}),
        ModelServer::Status::available);
}

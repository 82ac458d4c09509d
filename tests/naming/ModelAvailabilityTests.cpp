// What the user is told about the local model for each way its server can answer, or fail
// to: every transport and HTTP failure lands on one of the availability texts. A real
// loopback server gives each answer, byte for byte where it is not proper HTTP.
#include "naming/FoundationNameGenerator.h"
#include "platform/OpenAiModelServer.h"
#include "support/LoopbackHttpServer.h"
#include "support/OpenAiAnswers.h"

#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::testing;
using namespace std::chrono_literals;

namespace {

// Literal copies of the texts shown to the user, also spelled out in the generator's tests, so new
// wording has to be changed in each place.
const char* const notEligible = "Cet ordinateur ne prend pas en charge le modèle local.";
const char* const notAnswering = "Le modèle local est désactivé ou son serveur ne répond pas.";
const char* const loading = "Le modèle est en cours de chargement.";
const char* const unavailable = "Modèle indisponible.";

// Wraps bytes that are to be sent exactly as given, for answers that a well-formed response could
// not express.
HttpResponse raw(std::string bytes)
{
    HttpResponse response;
    response.raw = std::move(bytes);
    return response;
}

HttpResponse status(int code) { return errorAnswer(code, "refused"); }

// Runs one availability check with a fresh client and folds the result into a string, so that
// "available" can stand in the same table column as the failure texts.
std::string reasonFor(const std::string& endpoint, const std::string& model = {})
{
    ModelServer::Configuration configuration;
    configuration.endpoint = endpoint;
    configuration.model = model;
    OpenAiModelServer server(configuration);
    const auto availability = FoundationNameGenerator::availability("fr-FR", server);
    return availability.isAvailable() ? "available" : availability.reason();
}

} // namespace

// The dividing line is whether anything came back. A reply of some kind, even a garbled or
// truncated one, means a server is there but has no usable model; silence or a closed connection
// means that nothing is answering. Only the loading answer has a text of its own.
TEST(ModelAvailability, EachAnswerOfTheServerGivesItsText)
{
    // The body cut short announces 400 bytes and sends 10. The bytes that are no protocol include
    // a zero, so their length of 10 is passed explicitly; without it the string would end after
    // three bytes.
    const struct {
        const char* label;
        HttpResponse answer;
        const char* reason;
    } cases[] = {
        { "a model listed", modelList({ "llama3.2:3b" }), "available" },
        { "still loading", loadingModel(), loading },
        { "not found", status(404), unavailable },
        { "unauthorised", status(401), unavailable },
        { "server error", status(500), unavailable },
        { "bad gateway", status(502), unavailable },
        { "redirected", [] {
              HttpResponse moved = status(302);
              // The target is not this test's server. The redirect is judged as the answer itself,
              // like the other refusals.
              moved.headers.emplace_back("Location", "http://127.0.0.1:9/v1/models");
              return moved;
          }(),
            unavailable },
        { "not JSON", HttpResponse::json("<html>bonjour</html>"), unavailable },
        { "no model listed", modelList({}), unavailable },
        { "another protocol's greeting", raw("SSH-2.0-OpenSSH_9.2p1\r\n"), unavailable },
        { "bytes that are no protocol", raw(std::string("\x16\x03\x01\x00\x05hello", 10)), unavailable },
        { "a broken status line", raw("HTTP/1.1 two hundred OK\r\n\r\n"), unavailable },
        { "a header without a colon", raw("HTTP/1.1 200 OK\r\nContent-Type application/json\r\n\r\n{}"), unavailable },
        { "a body cut short", raw("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n{\"data\": ["), unavailable },
        { "a broken chunk", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n"), unavailable },
        { "a head and nothing more", raw("HTTP/1.1 200 OK\r\n"), unavailable },
        { "closed without a word", raw(""), notAnswering },
        { "no answer within the limit", [] {
              HttpResponse late = modelList({ "llama3.2:3b" });
              // Longer than the client waits for a model list, so this row takes as long as that
              // limit.
              late.delay = 30s;
              return late;
          }(),
            notAnswering },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new server for each row. The handler gives the same answer whatever is asked, so the
        // row holds whether the client requests the list, the health check or both.
        LoopbackHttpServer server([&](const HttpRequest&) { return c.answer; });
        EXPECT_EQ(reasonFor(server.origin() + "/v1"), c.reason);
    }
}

TEST(ModelAvailability, WhereNothingCanAnswerOrNothingMayBeAsked)
{
    // Taken from a server that is already gone when the lambda returns, so connecting to this port
    // is refused.
    const int closedPort = [] {
        LoopbackHttpServer gone([](const HttpRequest&) { return HttpResponse {}; });
        return gone.port();
    }();
    // Lists only a model tagged as cloud. The configured name is empty, so this first entry is
    // chosen and then rejected, although the server itself is local.
    LoopbackHttpServer server([](const HttpRequest&) { return modelList({ "glm-4.6:cloud" }); });
    // An endpoint that cannot be read as an address is treated like one on another machine: both
    // are "not eligible", not "not answering".
    const struct {
        const char* label;
        std::string endpoint;
        std::string model;
        const char* reason;
    } cases[] = {
        { "nothing listening", "http://127.0.0.1:" + std::to_string(closedPort) + "/v1", "", notAnswering },
        { "a server off this machine", "http://192.0.2.7:11434/v1", "", notEligible },
        { "not an address", "bonjour", "", notEligible },
        { "a model relayed elsewhere", server.origin() + "/v1", "", notEligible },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(reasonFor(c.endpoint, c.model), c.reason);
    }
}

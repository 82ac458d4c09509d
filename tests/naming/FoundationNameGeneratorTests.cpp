/*
 * Runs the model-backed generator against a loopback HTTP server whose behaviour each test
 * scripts, so requests and answers pass through the real client code. A call first checks that the
 * model is available, then posts one chat request and reads a title out of the JSON answer. While
 * a request runs it holds the flag in ActiveGeneration::shared(), and a second call is refused as
 * busy. That flag is shared by all the tests here, so each must leave it clear, and the fixture
 * waits for this on teardown. A model server held open by hand covers requests that outlive their
 * caller, and the last test talks to a real server when one is configured.
 */
#include "naming/ActiveGeneration.h"
#include "naming/FoundationNameGenerator.h"
#include "naming/ProposedName.h"
#include "platform/CancellationError.h"
#include "platform/ModelServerError.h"
#include "platform/OpenAiModelServer.h"
#include "support/LoopbackHttpServer.h"
#include "support/OpenAiAnswers.h"
#include "text/Unicode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

using namespace lumaro;
using namespace lumaro::testing;
using namespace std::chrono_literals;

namespace {

// Compared with the sent system message character for character, so a change to the generator's
// French text, even a space or a line break, has to be repeated here. The string ends right after
// the last example, without a final line break.
const char* const frenchInstructions = R"TXT(Tu nommes des fichiers. On te donne le résumé d'un fichier (type, texte lu, contenu visuel détecté). Tu réponds par un titre court qui permettra de retrouver ce fichier plus tard.

Règles :
- 3 à 6 mots, en français.
- Utilise uniquement des informations présentes dans le résumé. N'invente aucun nom, montant, date ou lieu.
- Commence par le sujet le plus précis : l'organisation, le produit ou la personne, puis la nature du document.
- Document périodique (bulletin de paie, relevé, facture, quittance) : si une « Période détectée » est fournie, termine par cette période, recopiée telle quelle. Sinon, pas de date.
- Pas d'extension, pas de ponctuation finale, pas de guillemets.
- N'écris pas « Capture d'écran de », « Image de », « Document » ou « Fichier ».
- Les labels visuels sont en anglais : traduis-les en français.
- Transcription de la parole : nomme le sujet dont on parle (réunion, appel, idée), pas les mots exacts ; elle peut contenir des erreurs de reconnaissance, ne recopie pas un nom propre douteux.
- Courrier électronique : pars de l'objet et de l'expéditeur.
- Tableur, présentation : pars du titre de la feuille ou de la première diapositive.

Exemples :
Période détectée : octobre 2026, texte lu : « EDF Facture n° 10458821 Montant TTC 84,20 € » → Facture EDF octobre 2026
Période détectée : mars 2026, texte lu : « BULLETIN DE PAIE ACME SAS » → Bulletin de paie ACME mars 2026
Texte lu : « func applicationDidFinishLaunching(_ notification: Notification) » → Code Swift applicationDidFinishLaunching
Contenu visuel : cat (0.92), sofa (0.71), texte lu : aucun → Chat sur un canapé
Texte lu : « Votre billet Paris Gare de Lyon → Marseille Saint-Charles TGV INOUI » → Billet TGV Paris Marseille
Type : enregistrement audio, transcription : « bon alors pour le budget marketing du trimestre on part sur » → Réunion budget marketing trimestre
Type : courrier électronique, texte lu : « Objet : Confirmation de réservation De : Airbnb » → Confirmation réservation Airbnb
Type : tableur (Excel), texte lu : « Suivi des dépenses 2026 Mois Loyer Courses » → Suivi des dépenses 2026)TXT";

// The language name goes in twice: in the rule on the number of words and in the one on the
// detected period. The TXT delimiter is needed because the text itself contains a closing
// parenthesis followed by a quote, which would end a plain raw string.
std::string englishInstructions(const std::string& language)
{
    return R"TXT(You name files. You receive a summary of a file (type, text read, detected visual content). Answer with a short title that will help find this file later.

Rules:
- 3 to 6 words, written in )TXT"
        + language + R"TXT(.
- Use only information present in the summary. Never invent names, amounts, dates or places.
- Start with the most specific subject: organisation, product or person, then the kind of document.
- Periodic document (payslip, statement, invoice): if a "Période détectée" (detected period) is given, end with it, translated into )TXT"
        + language + R"TXT(. Otherwise no date.
- No extension, no trailing punctuation, no quotes.
- Do not write "Screenshot of", "Image of", "Document" or "File".
- Speech transcript: name the topic being discussed (meeting, call, idea), not the exact words; it may contain recognition errors, do not copy a doubtful proper name.
- Email: start from the subject and the sender. Spreadsheet, presentation: start from the sheet or first slide title.

Examples:
Text read: "EDF Invoice no. 10458821 Total 84.20 € Due 11/15" → EDF invoice 10458821
Text read: "func applicationDidFinishLaunching(_ notification: Notification)" → Swift code applicationDidFinishLaunching
Visual content: cat (0.92), sofa (0.71), text read: none → Cat on a sofa)TXT";
}

// Shared input for the tests. The scripted server answers without looking at it, so its content
// matters only where the prompt is compared.
ContentSummary invoice()
{
    ContentSummary summary;
    summary.kind = ContentSummary::Kind::pdf;
    summary.lines = { "EDF Facture n° 10458821", "Montant TTC 84,20 €" };
    summary.pageCount = 2;
    return summary;
}

// How the server in the test behaves, as llama-server would.
struct Script {
    // When the configuration names no model, the first entry is the one asked.
    std::vector<std::string> models { "qwen2.5:3b-instruct" };
    // Affects the model list and the health check alike, but not the chat endpoint.
    bool loading = false;
    // The message text of the chat answer: JSON carried as a string inside the JSON of the
    // response.
    std::string content = R"({"title": "Facture EDF"})";
    // "length" stands for an answer cut at the token limit.
    std::string finishReason = "stop";
    int chatStatus = 200;
    // Delays only the chat answer; the availability check is still answered at once.
    std::chrono::milliseconds chatDelay { 0 };
    // When true, the server sits out its delay even after the client has closed the connection.
    bool ignoresCancellation = false;
};

// Polls the shared flag every 5 ms and returns false once the limit has passed. The flag is read
// before the clock, so an idle generator gives true even with a limit of zero.
bool waitUntilIdle(std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (ActiveGeneration::shared().running()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Returns the NameGenerationError thrown by the call, or nothing when the call succeeds. Other
// exceptions, such as CancellationError and ModelServerError, pass through to the caller, and some
// tests count on that.
template <class F>
std::optional<NameGenerationError> generationError(F&& call)
{
    try {
        (void)call();
    } catch (const NameGenerationError& error) {
        return error;
    }
    return std::nullopt;
}

// Owns the scripted server and builds generators that point at it. The handler runs while the test
// thread is blocked in a call, so the script is shared between threads and is read and changed
// under the mutex.
class FoundationNameGeneratorTest : public ::testing::Test {
protected:
    FoundationNameGeneratorTest()
        : server_([this](const HttpRequest& request) { return answer(request); })
    {
    }

    // The flag outlives the fixture: a request still running here would make the next test's call
    // fail as busy. The server is still up at this point, so a request can finish normally.
    void TearDown() override { EXPECT_TRUE(waitUntilIdle(10s)) << "a request kept the busy flag"; }

    // The only way tests change the script, so that an answer sees the state from before or after
    // an edit and never a half-written one.
    void edit(const std::function<void(Script&)>& change)
    {
        std::lock_guard lock(mutex_);
        change(script_);
    }

    // Overwrites the endpoint, since the port is known only once the server is listening; the rest
    // of the given configuration is kept.
    std::shared_ptr<OpenAiModelServer> model(ModelServer::Configuration configuration = {})
    {
        configuration.endpoint = server_.origin() + "/v1";
        return std::make_shared<OpenAiModelServer>(configuration);
    }

    // Each call creates its own client object, so two generators share the scripted server and the
    // busy flag but not a client.
    FoundationNameGenerator generator(std::string language = "fr-FR", std::chrono::nanoseconds timeout = 30s)
    {
        return FoundationNameGenerator(std::move(language), timeout, model());
    }

    // Leaves out the model list and health requests, so tests count only generations. Bodies stay
    // in the order they were received, which makes back() the latest.
    std::vector<Json> chatRequests() const
    {
        std::vector<Json> bodies;
        for (const auto& request : server_.requests())
            if (request.method == "POST" && request.target == "/v1/chat/completions")
                bodies.push_back(Json::parse(request.body));
        return bodies;
    }

    HttpResponse answer(const HttpRequest& request)
    {
        std::lock_guard lock(mutex_);
        // Loading is tested before the two targets are told apart, so both report the same state.
        if (request.target == "/v1/models" || request.target == "/health")
            return script_.loading ? loadingModel()
                : request.target == "/health" ? HttpResponse::json(R"({"status": "ok"})")
                                              : modelList(script_.models);
        if (request.method == "POST" && request.target == "/v1/chat/completions") {
            HttpResponse response = script_.chatStatus == 200 ? chatAnswer(script_.content, script_.finishReason)
                                                              : errorAnswer(script_.chatStatus, "failed");
            // The delay travels with the response and is not slept here. The handler returns and
            // frees the mutex at once, so edit() is not held up by an answer that takes 60
            // seconds.
            response.delay = script_.chatDelay;
            response.stopWhenClientLeaves = !script_.ignoresCancellation;
            return response;
        }
        // An unexpected target gets a 404 and not a made-up success.
        return errorAnswer(404, "File Not Found");
    }

    std::mutex mutex_;
    Script script_;
    // Declared last, so it is built after the mutex and script that its handler uses, and
    // destroyed before them.
    LoopbackHttpServer server_;
};

} // namespace

TEST_F(FoundationNameGeneratorTest, SendsFrenchInstructionsThePromptAndGreedyOptions)
{
    const ContentSummary summary = invoice();
    EXPECT_EQ(generator("fr-FR").generateTitle(summary, {}), "Facture EDF");

    const auto bodies = chatRequests();
    // One title costs exactly one chat request.
    ASSERT_EQ(bodies.size(), 1u);
    const Json& body = bodies[0];
    EXPECT_EQ(body["model"], "qwen2.5:3b-instruct"); // the first listed
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(body["messages"][0]["content"].get<std::string>(), frenchInstructions);
    EXPECT_EQ(body["messages"][1]["role"], "user");
    // The description in the minimal locale, then the answer's schema.
    const std::string user = body["messages"][1]["content"];
    const std::string description = summary.promptDescription("fr");
    // Only the start and the end of the user message are pinned; the words that join the
    // description to the schema are left open.
    EXPECT_EQ(user.substr(0, description.size()), description);
    const Json expectedSchema = Json::parse(R"({"type": "object", "properties": {"title": {"type": "string",
        "description": "Titre descriptif de 3 à 6 mots, sans extension, sans date, sans ponctuation finale"}},
        "required": ["title"], "additionalProperties": false})");
    // Compared as text, so the generator has to write the schema with the same key order and
    // spacing as dump().
    EXPECT_TRUE(user.ends_with(expectedSchema.dump())) << user;

    // A zero temperature and a fixed seed ask the model for the same title each time it gets the
    // same summary.
    EXPECT_EQ(body["temperature"], 0);
    EXPECT_EQ(body["seed"], 0);
    EXPECT_EQ(body["max_tokens"], 64);
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["response_format"]["type"], "json_schema");
    EXPECT_EQ(body["response_format"]["json_schema"]["name"], "ProposedName");
    EXPECT_EQ(body["response_format"]["json_schema"]["strict"], true);
    EXPECT_EQ(body["response_format"]["json_schema"]["schema"], expectedSchema);
    // The schema is sent a second time at the top level, so a server that reads only one of the
    // two places still gets the constraint.
    EXPECT_EQ(body["json_schema"], expectedSchema);
}

TEST_F(FoundationNameGeneratorTest, OtherLanguagesGetTheEnglishTemplateNamingThem)
{
    // An empty code and "qaa", which ISO 639 reserves for private use, have no language name to
    // insert, so both fall back to English.
    const struct {
        const char* language;
        const char* name;
    } cases[] = { { "de-DE", "German" }, { "", "English" }, { "qaa", "English" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        (void)generator(c.language).generateTitle(invoice(), {});
        const auto bodies = chatRequests();
        ASSERT_FALSE(bodies.empty());
        // Requests from earlier rows pile up on the same server, so only the last one belongs to
        // this row.
        EXPECT_EQ(bodies.back()["messages"][0]["content"].get<std::string>(), englishInstructions(c.name));
    }
}

TEST_F(FoundationNameGeneratorTest, AvailabilityGivesTheReasonOfEachCase)
{
    // The temporary server is destroyed when the lambda returns, which leaves a port number that
    // nothing is listening on.
    const int closedPort = [] {
        LoopbackHttpServer gone([](const HttpRequest&) { return HttpResponse {}; });
        return gone.port();
    }();
    // One row is a client configuration, a server script and the text the user should see.
    struct Case {
        const char* label;
        std::string endpoint; // empty: the test's server
        std::string model;
        std::vector<std::string> languages;
        std::function<void(Script&)> script;
        const char* language;
        const char* reason; // nullptr: available
    };
    const auto same = [](Script&) { };
    // Where the model would run comes before whether it exists: an endpoint off loopback and a
    // model tagged as cloud both give the "not supported" text. With "glm-4.6:cloud" listed first,
    // the local model behind it is not picked instead. A configured "qwen2.5" matches the served
    // "qwen2.5:latest". An empty language list means no restriction, while { "en", "de" } rejects
    // "fr-FR" and { "en", "fr" } accepts it, by language without region.
    const Case cases[] = {
        { "available", "", "", {}, same, "fr-FR", nullptr },
        { "configured model served with its tag", "", "qwen2.5", {}, [](Script& s) { s.models = { "qwen2.5:latest" }; },
            "fr-FR", nullptr },
        { "endpoint off loopback", "http://192.0.2.7:11434/v1", "", {}, same, "fr-FR",
            "Cet ordinateur ne prend pas en charge le modèle local." },
        { "model relayed elsewhere", "", "gpt-oss:120b-cloud", {}, same, "fr-FR",
            "Cet ordinateur ne prend pas en charge le modèle local." },
        { "first listed model relayed", "", "", {}, [](Script& s) { s.models = { "glm-4.6:cloud", "qwen2.5:3b" }; },
            "fr-FR", "Cet ordinateur ne prend pas en charge le modèle local." },
        { "nothing listening", "http://127.0.0.1:" + std::to_string(closedPort) + "/v1", "", {}, same, "fr-FR",
            "Le modèle local est désactivé ou son serveur ne répond pas." },
        { "loading", "", "", {}, [](Script& s) { s.loading = true; }, "fr-FR", "Le modèle est en cours de chargement." },
        { "configured model not served", "", "mistral", {}, same, "fr-FR", "Modèle indisponible." },
        { "no model at all", "", "", {}, [](Script& s) { s.models.clear(); }, "fr-FR", "Modèle indisponible." },
        { "language not handled", "", "", { "en", "de" }, same, "fr-FR",
            "Langue non prise en charge par le modèle local." },
        { "language handled", "", "", { "en", "fr" }, same, "fr-FR", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        edit([&](Script& s) {
            // Starts each row from the defaults; otherwise the loading state or the emptied model
            // list of one row would decide the result of the next.
            s = Script {};
            c.script(s);
        });
        ModelServer::Configuration configuration;
        configuration.endpoint = c.endpoint.empty() ? server_.origin() + "/v1" : c.endpoint;
        configuration.model = c.model;
        configuration.languages = c.languages;
        OpenAiModelServer server(configuration);
        const auto availability = FoundationNameGenerator::availability(c.language, server);
        if (c.reason == nullptr)
            EXPECT_EQ(availability, FoundationNameGenerator::Availability::available());
        else
            EXPECT_EQ(availability, FoundationNameGenerator::Availability::unavailable(c.reason));
    }
}

// A refusal at the availability check carries the same text as availability() gives, posts no chat
// request and leaves the flag clear.
TEST_F(FoundationNameGeneratorTest, AnUnavailableModelFailsWithItsReasonAndLeavesTheFlagAlone)
{
    edit([](Script& s) { s.loading = true; });
    const auto error = generationError([&] { return generator().generateTitle(invoice(), {}); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, NameGenerationError::modelUnavailable("Le modèle est en cours de chargement."));
    EXPECT_FALSE(ActiveGeneration::shared().running());
    EXPECT_TRUE(chatRequests().empty());
}

// Empty, blank, lower-case and dotted titles are handed on untouched, so a caller that needs a
// tidy or non-empty name has to see to that itself.
TEST_F(FoundationNameGeneratorTest, TheTitleComesBackAsTheModelWroteIt)
{
    for (const char* title : { "", "   ", "facture edf." }) {
        SCOPED_TRACE(title);
        // Building the content through Json takes care of quoting the title.
        edit([&](Script& s) { s.content = Json { { "title", title } }.dump(); });
        EXPECT_EQ(generator().generateTitle(invoice(), {}), title);
    }
}

// These failures reach the caller as ModelServerError, not as NameGenerationError, so code calling
// generateTitle has to handle both types.
TEST_F(FoundationNameGeneratorTest, AMalformedOrFailedAnswerIsAnErrorOfTheResponse)
{
    const struct {
        const char* label;
        std::function<void(Script&)> script;
        ModelServerError expected;
    } cases[] = {
        { "not JSON", [](Script& s) { s.content = "Facture EDF"; }, ModelServerError::invalidResponse() },
        { "no title", [](Script& s) { s.content = R"({"name": "Facture EDF"})"; }, ModelServerError::invalidResponse() },
        { "title not a string", [](Script& s) { s.content = R"({"title": 12})"; }, ModelServerError::invalidResponse() },
        { "an array", [](Script& s) { s.content = R"(["Facture EDF"])"; }, ModelServerError::invalidResponse() },
        { "cut at the token limit",
            [](Script& s) {
                // The content is complete, valid JSON on purpose: only the finish reason can cause
                // the rejection.
                s.content = R"({"title": "Facture EDF"})";
                s.finishReason = "length";
            },
            ModelServerError::invalidResponse() },
        { "server error", [](Script& s) { s.chatStatus = 500; }, ModelServerError::httpStatus(500) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        edit([&](Script& s) {
            s = Script {};
            c.script(s);
        });
        try {
            (void)generator().generateTitle(invoice(), {});
            ADD_FAILURE() << "no error";
        } catch (const ModelServerError& error) {
            EXPECT_EQ(error, c.expected);
        }
        // The flag must be clear before the next row, or that row would fail as busy and not with
        // its own error.
        EXPECT_TRUE(waitUntilIdle(10s));
    }
}

TEST_F(FoundationNameGeneratorTest, ASecondCallDuringARunningRequestIsBusyAtOnce)
{
    // Far longer than the test should last, so the first request is certainly still running when
    // the second call is made.
    edit([](Script& s) { s.chatDelay = 60s; });
    // Held jointly by the test and the thread, so the stop source lives as long as either needs
    // it.
    auto caller = std::make_shared<std::stop_source>();
    // std::launch::async forces a thread of its own; a deferred task would not start before get().
    // If an assertion below ends the test early, the future's destructor still waits for the
    // thread, so its use of this stays valid.
    auto first = std::async(std::launch::async, [this, caller] {
        return generationError([&] { return generator().generateTitle(invoice(), caller->get_token()); });
    });
    ASSERT_TRUE(server_.waitForRequests(2, 10s)); // the availability check, then the request
    // Seeing the chat request arrive proves that the flag is taken, so this call cannot win a race
    // against the first.
    const auto second = generationError([&] { return generator().generateTitle(invoice(), {}); });
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, NameGenerationError::busy());

    // The first goes on until its caller gives up.
    EXPECT_NE(first.wait_for(0s), std::future_status::ready);
    caller->request_stop();
    // generationError lets CancellationError through, and the future rethrows it here.
    EXPECT_THROW(first.get(), CancellationError);
    // Cancelling has to close the connection, not just stop waiting for the answer.
    EXPECT_TRUE(server_.waitForAbandoned(1, 10s));
}

TEST_F(FoundationNameGeneratorTest, ATimeoutAbortsTheTransferAndTheNextCallGoesAheadOnceItEnded)
{
    // A server that would answer after 20 seconds and does not stop when the client leaves.
    edit([](Script& s) {
        s.chatDelay = 20s;
        s.ignoresCancellation = true;
    });
    // The 300 ms limit is the client's own; the server has sent no part of the chat answer by
    // then.
    const auto timedOut = generationError([&] { return generator("fr-FR", 300ms).generateTitle(invoice(), {}); });
    ASSERT_TRUE(timedOut.has_value());
    EXPECT_EQ(*timedOut, NameGenerationError::timeout());
    EXPECT_TRUE(server_.waitForAbandoned(1, 10s)) << "the transfer was not aborted";
    // The server would hold the request for 20 seconds, so the flag has to clear because the
    // client dropped the transfer, not because an answer arrived.
    ASSERT_TRUE(waitUntilIdle(10s));

    edit([](Script& s) { s.chatDelay = 0ms; });
    EXPECT_EQ(generator().generateTitle(invoice(), {}), "Facture EDF");
}

namespace {

// A model whose request ignores its stop token and ends only when the test lets it.
class HeldModelServer final : public ModelServer {
public:
    // Available at once and for any language, so a call goes straight on to respond().
    Status status(std::stop_token) override { return Status::available; }
    bool supportsLanguage(std::string_view) const override { return true; }
    std::string respond(const Request&, std::stop_token) override
    {
        // Blocks the thread running the request until release(), whatever the generator does with
        // the stop token.
        released_.wait();
        // A valid answer, but it comes after the caller has timed out and must not turn up as a
        // later call's title.
        return R"({"title": "Trop tard"})";
    }
    void prewarm(std::string) override { }
    // May be called once only: a second set_value on the same promise throws.
    void release() { release_.set_value(); }

private:
    std::promise<void> release_;
    // Must stay below release_, whose future it takes while being initialised. A shared future can
    // be waited on more than once, which a plain one does not promise.
    std::shared_future<void> released_ = release_.get_future().share();
};

} // namespace

TEST_F(FoundationNameGeneratorTest, AnAbandonedRequestKeepsTheFlagUntilItEnds)
{
    // Shared ownership keeps the model alive for as long as the abandoned request may still be
    // using it.
    auto held = std::make_shared<HeldModelServer>();
    const FoundationNameGenerator slow("fr-FR", 100ms, held);
    // The copy goes on using the same held server, since it shares the pointer.
    FoundationNameGenerator copy = slow;
    const auto timedOut = generationError([&] { return copy.generateTitle(invoice(), {}); });
    ASSERT_TRUE(timedOut.has_value());
    EXPECT_EQ(*timedOut, NameGenerationError::timeout());

    // The abandoned request still runs: every call in between is busy, at once.
    const auto busy = generationError([&] { return generator().generateTitle(invoice(), {}); });
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(*busy, NameGenerationError::busy());
    // The busy call was turned away before it could post a chat request.
    EXPECT_TRUE(chatRequests().empty());

    // The flag is tied to the end of respond(), not to the caller's timeout, so it clears only
    // after this.
    held->release();
    ASSERT_TRUE(waitUntilIdle(10s));
    // The scripted server's title comes back, not the late "Trop tard".
    EXPECT_EQ(generator().generateTitle(invoice(), {}), "Facture EDF");
}

TEST_F(FoundationNameGeneratorTest, ACancelledCallerFailsAtOnceAndFreesTheFlag)
{
    edit([](Script& s) { s.chatDelay = 60s; });
    auto caller = std::make_shared<std::stop_source>();
    // Stopped before the call starts, so the call has to notice a stop that came earlier as well
    // as one that arrives while it waits.
    caller->request_stop();
    // With a 60 second delay scripted, a call that ignored the token would run into its 30 second
    // timeout and throw a different error.
    EXPECT_THROW((void)generator().generateTitle(invoice(), caller->get_token()), CancellationError);
    EXPECT_TRUE(waitUntilIdle(10s));
}

// Warming up returns at once and must not block a real request, so it stays outside the flag. The
// wait goes by request count, starting at two and allowing up to four in case models are listed
// first.
TEST_F(FoundationNameGeneratorTest, PrewarmAsksForOneTokenInTheBackgroundWithoutTheFlag)
{
    // this-> is required: the new variable already hides the member function of the same name
    // inside its own initialiser.
    const auto generator = this->generator("de-DE");
    generator.prewarm();
    EXPECT_FALSE(ActiveGeneration::shared().running());
    // The warm-up may list the models before it asks: wait for the chat request itself.
    for (int request = 2; chatRequests().empty() && request <= 4; ++request)
        ASSERT_TRUE(server_.waitForRequests(request, 10s));
    const auto bodies = chatRequests();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["model"], "qwen2.5:3b-instruct");
    // One token is the least that can be asked for; the point is to have the server load the model
    // and read the instructions.
    EXPECT_EQ(bodies[0]["max_tokens"], 1);
    // The same system text as a real German request, so work done on it by the server can serve
    // the next title.
    EXPECT_EQ(bodies[0]["messages"][0]["content"].get<std::string>(), englishInstructions("German"));
    // No title is read from this answer, so no schema is imposed on it.
    EXPECT_FALSE(bodies[0].contains("response_format"));
}

// Only with a real local server: LUMARO_TEST_MODEL_URL=http://127.0.0.1:11434/v1
TEST(FoundationNameGeneratorLive, AsksARealLocalServerForATitle)
{
    // An unset variable and an empty one both skip the test, so a normal run needs no model.
    const char* url = std::getenv("LUMARO_TEST_MODEL_URL");
    if (url == nullptr || *url == '\0')
        GTEST_SKIP() << "LUMARO_TEST_MODEL_URL names no local model server";
    ModelServer::Configuration configuration;
    configuration.endpoint = url;
    // Optional: without it the name stays empty and the server's first listed model is used.
    if (const char* name = std::getenv("LUMARO_TEST_MODEL_NAME"))
        configuration.model = name;
    auto server = std::make_shared<OpenAiModelServer>(configuration);
    // Stops here with the reason when the model cannot be used, before waiting up to 60 seconds
    // for a title.
    ASSERT_EQ(FoundationNameGenerator::availability("fr-FR", *server), FoundationNameGenerator::Availability::available());
    const std::string title = FoundationNameGenerator("fr-FR", 60s, server).generateTitle(invoice(), {});
    // The wording of a real model cannot be predicted, so only the form is checked; the limit of
    // 400 is in bytes, not characters.
    EXPECT_TRUE(text::isValidUtf8(title));
    EXPECT_LE(title.size(), 400u);
    EXPECT_TRUE(waitUntilIdle(10s));
}

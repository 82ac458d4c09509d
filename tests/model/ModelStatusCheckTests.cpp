// The model's status on a real coordinator against model servers of the test's own on
// loopback: a newer check supersedes a slower older one, a check left running never reaches a
// coordinator that has gone, and a server that comes up after the coordinator (started late,
// done loading, given the model) is found again before a file is read once the last check is
// over 30 s old, and at each wake; every change of status is logged.
#include "WatchFixture.h"

#include "appsupport/StandardErrorCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/OpenAiAnswers.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackHttpServer;

constexpr int waitLimitMs = 60000;
const char* const modelTitle = "Facture EDF mars";

// Runs the event loop until every call posted before this one has run.
void drainPostedEvents()
{
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, waitLimitMs));
}

// Lets every wait off the main thread end and brings its end back to the coroutine that awaits it.
void settleWaitsOffTheMainThread()
{
    QThreadPool::globalInstance()->waitForDone();
    drainPostedEvents();
}

// A model server with the model "qwen2.5:3b" that gives one title.
HttpResponse ready(const HttpRequest& request)
{
    if (request.target.ends_with("/models"))
        return testing::modelList({ "qwen2.5:3b" });
    return testing::chatAnswer(std::string(R"({"title": ")") + modelTitle + R"("})");
}

// The status checks a server has been asked.
int statusRequests(const LoopbackHttpServer& server)
{
    return int(std::ranges::count_if(server.requests(),
        [](const HttpRequest& request) { return request.target.ends_with("/models"); }));
}

void check(AppModel& model)
{
    model.refreshModelStatus();
    QCoro::waitFor(model.modelStatusChecked());
}

// The continuous clock as the coordinator reads it, moved on by the test alone.
class TestClock {
public:
    [[nodiscard]] ModelStatus::Clock function() const
    {
        return [now = now_] { return *now; };
    }
    void advance(ContinuousClock::duration by) { *now_ += by; }

private:
    std::shared_ptr<ContinuousClock::time_point> now_ = std::make_shared<ContinuousClock::time_point>();
};

TEST(ModelStatusCheck, ANewerCheckSupersedesASlowerOneUnderWay)
{
    testing::Coordinator coordinator;
    AppModel& model = coordinator.model();
    check(model);
    ASSERT_EQ(
        model.modelStatus().reason(), "Le modèle local est désactivé ou son serveur ne répond pas.");

    // A answers that it has no model, and only after a long while; B has the model at once.
    LoopbackHttpServer slow([](const HttpRequest&) {
        HttpResponse answer = testing::modelList({});
        answer.delay = 60s;
        return answer;
    });
    LoopbackHttpServer working(ready);
    model.setModelEndpoint(slow.origin() + "/v1");
    model.refreshModelStatus();
    ASSERT_TRUE(slow.waitForRequests(1, std::chrono::milliseconds(waitLimitMs)));
    model.setModelEndpoint(working.origin() + "/v1");
    check(model);
    EXPECT_TRUE(model.modelStatus().isAvailable()) << model.modelStatus().reason();

    // A's check has ended (stopped, or at its own limit) and its end came back: it changed nothing.
    ASSERT_TRUE(slow.waitForAbandoned(1, std::chrono::milliseconds(waitLimitMs)));
    settleWaitsOffTheMainThread();
    EXPECT_TRUE(model.modelStatus().isAvailable()) << model.modelStatus().reason();
}

TEST(ModelStatusCheck, ACheckLeftRunningNeverReachesACoordinatorThatHasGone)
{
    testing::Coordinator coordinator;
    LoopbackHttpServer slow([](const HttpRequest&) {
        HttpResponse answer = testing::loadingModel();
        answer.delay = 60s;
        return answer;
    });
    auto model = std::make_unique<AppModel>(
        coordinator.context(), coordinator.notifier(), coordinator.settings(), AppModel::Options {});
    model->setModelEndpoint(slow.origin() + "/v1");
    // As the settings' button does: the check is started and nobody waits for it.
    model->refreshModelStatus();
    ASSERT_TRUE(slow.waitForRequests(1, std::chrono::milliseconds(waitLimitMs)));
    bool ranDuringDestruction = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ranDuringDestruction = true; }, Qt::QueuedConnection);
    model.reset();
    EXPECT_FALSE(ranDuringDestruction);
    // The check's end resumes its coroutine, which finds its status gone and leaves it alone.
    ASSERT_TRUE(slow.waitForAbandoned(1, std::chrono::milliseconds(waitLimitMs)));
    settleWaitsOffTheMainThread();
}

// A coordinator reading new files of one folder, whose clock the test moves, with file names
// and the status lines in the log.
class LateServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder->setAddedAt(std::chrono::system_clock::now() - std::chrono::minutes(1));
        coordinator.context().save();
    }

    [[nodiscard]] AppModel& model() { return coordinator.model(); }

    // Queues a new file of the folder, as its watcher would, and gives its proposal.
    [[nodiscard]] std::optional<Proposal> propose(const std::string& name)
    {
        const auto file = testing::Road::write(folder, name);
        model().enqueueWatched(file, folder->id());
        const auto& pending = model().pending();
        const auto found = [&] {
            return std::ranges::find(
                pending, file, [](const PendingProposal& entry) { return entry.proposal.url; });
        };
        if (!QTest::qWaitFor([&] { return found() != pending.end(); }, waitLimitMs))
            return std::nullopt;
        return found()->proposal;
    }

    testing::ScopedEnvironment names { "LUMARO_LOG_PRIVATE", "1" };
    AppLogger logger { AppLogger::Output::standardError };
    TestClock clock;
    testing::Coordinator coordinator { AppModel::Options {
        testing::quickStabilizer(), nullptr, &logger, clock.function() } };
    std::shared_ptr<WatchedFolder> folder = coordinator.addFolder("Bureau");
};

TEST_F(LateServer, AServerThatComesUpGivesTheTitlesOfTheFilesReadOnceTheLastCheckIsOld)
{
    struct Case {
        const char* label;
        const char* reason;
        // The server before and after it comes up.
        std::function<HttpResponse(const HttpRequest&)> before;
        std::function<HttpResponse(const HttpRequest&)> after;
        std::string modelName;
    };
    const std::vector<Case> cases {
        // Connections refused until the server listens.
        { "not answering", "Le modèle local est désactivé ou son serveur ne répond pas.", nullptr, ready,
            "" },
        { "loading", "Le modèle est en cours de chargement.",
            [](const auto&) { return testing::loadingModel(); }, ready, "" },
        { "without the model", "Modèle indisponible.",
            [](const auto&) { return testing::modelList({ "mistral" }); }, ready, "qwen2.5:3b" },
    };
    int file = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        LoopbackHttpServer server(row.before ? row.before : row.after, false,
            row.before ? LoopbackHttpServer::Start::now : LoopbackHttpServer::Start::later);
        model().setModelName(row.modelName);
        model().setModelEndpoint(server.origin() + "/v1");
        testing::StandardErrorCapture log;
        check(model());
        ASSERT_EQ(model().modelStatus().reason(), row.reason);
        model().startWorker();

        if (row.before)
            server.setHandler(row.after);
        else
            server.startListening();
        const int asked = statusRequests(server);
        // Too soon after the last check: the file is read with the status as it stands.
        clock.advance(10s);
        const auto early = propose("scan_000" + std::to_string(++file) + ".txt");
        ASSERT_TRUE(early);
        EXPECT_EQ(early->source, ConfidenceScorer::Source::fallback);
        EXPECT_EQ(statusRequests(server), asked);

        // Over 30 s: the server is asked again before the file is read, and gives its title.
        clock.advance(21s);
        const auto later = propose("scan_000" + std::to_string(++file) + ".txt");
        ASSERT_TRUE(later);
        EXPECT_EQ(later->source, ConfidenceScorer::Source::model);
        EXPECT_EQ(later->title, modelTitle);
        EXPECT_TRUE(model().modelStatus().isAvailable());
        const std::string lines = log.text();
        EXPECT_NE(
            lines.find(std::string("lumaro: info: modèle local indisponible : ") + row.reason + "\n"),
            std::string::npos)
            << lines;
        EXPECT_NE(lines.find("lumaro: info: modèle local disponible\n"), std::string::npos) << lines;

        // Back on the first server of the run for the next case: the status changes, logged.
        model().setModelEndpoint("http://127.0.0.1:9/v1");
        check(model());
        ASSERT_FALSE(model().modelStatus().isAvailable());
    }
}

TEST_F(LateServer, AReasonThatCannotPassIsNotAskedAgainAndAnEqualAnswerIsNotLoggedAgain)
{
    // The server's first model runs elsewhere: no waiting makes it local.
    LoopbackHttpServer server([](const HttpRequest& request) {
        return request.target.ends_with("/models") ? testing::modelList({ "gpt-oss:120b-cloud" })
                                                   : testing::chatAnswer(R"({"title": "Jamais"})");
    });
    model().setModelEndpoint(server.origin() + "/v1");
    testing::StandardErrorCapture log;
    check(model());
    check(model());
    ASSERT_EQ(model().modelStatus().reason(), "Cet ordinateur ne prend pas en charge le modèle local.");
    const int asked = statusRequests(server);
    model().startWorker();
    clock.advance(1h);
    const auto proposal = propose("scan_0001.txt");
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->source, ConfidenceScorer::Source::fallback);
    EXPECT_EQ(statusRequests(server), asked);
    const std::string lines = log.text();
    const std::string line = "lumaro: info: modèle local indisponible : Cet ordinateur ne prend pas en "
                             "charge le modèle local.\n";
    const auto first = lines.find(line);
    ASSERT_NE(first, std::string::npos) << lines;
    EXPECT_EQ(lines.find(line, first + 1), std::string::npos) << lines;
}

TEST(LateServerAtWake, AWakeAsksTheModelServerAgain)
{
    testing::Watch watch;
    LoopbackHttpServer server(ready, false, LoopbackHttpServer::Start::later);
    AppModel& model = watch.model();
    model.setModelEndpoint(server.origin() + "/v1");
    model.start(&watch.sleepMonitor());
    QCoro::waitFor(model.modelStatusChecked());
    ASSERT_EQ(
        model.modelStatus().reason(), "Le modèle local est désactivé ou son serveur ne répond pas.");

    server.startListening();
    QSignalSpy changed(&model, &AppModel::modelStatusChanged);
    watch.logind().sendPrepareForSleep(true);
    watch.logind().sendPrepareForSleep(false);
    ASSERT_TRUE(changed.wait(waitLimitMs));
    EXPECT_TRUE(model.modelStatus().isAvailable()) << model.modelStatus().reason();
    EXPECT_EQ(statusRequests(server), 1);
}

} // namespace
} // namespace lumaro

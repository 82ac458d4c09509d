#include "model/RoadFixture.h"

#include "appsupport/StandardErrorCapture.h"
#include "extraction/ReaderProcess.h"
#include "files/FileIdentity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unordered_set>
#include <thread>

namespace lumaro {
namespace {

using testing::Road;
using testing::StandardErrorCapture;
namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// What a job left on the file: nothing of it may remain when the road drops the file.
void expectNoTrace(Road& road, const fs::path& file)
{
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(ProcessedMarker::isMarked(file));
    EXPECT_TRUE(road.model().pending().empty());
    EXPECT_TRUE(road.model().inFlight.empty());
    EXPECT_FALSE(road.model().processingName());
    EXPECT_TRUE(road.server().notifies().empty());
}

TEST(RoadOfANewFile, AFileOfAFolderNotToBeWorkedOnIsDroppedWithoutALine)
{
    struct Case {
        const char* label;
        std::function<Uuid(Road&, const std::shared_ptr<WatchedFolder>&)> prepare; // the folder id reported
    };
    const std::vector<Case> cases {
        { "paused", [](Road& road, const auto& folder) {
             road.coordinator().settings().setPaused(true);
             road.coordinator().restart();
             road.model().startWorker();
             return folder->id();
         } },
        { "disabled", [](Road& road, const auto& folder) {
             folder->setEnabled(false);
             EXPECT_TRUE(road.model().save());
             return folder->id();
         } },
        { "removed", [](Road&, const auto&) { return Uuid::random(); } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        Road road;
        const auto folder = road.addFolder("Téléchargements");
        const fs::path file = Road::write(folder, "scan0001.txt");
        const Uuid reported = row.prepare(road, folder);
        StandardErrorCapture capture;
        road.model().enqueueWatched(file, reported);
        ASSERT_TRUE(road.waitUntilIdle());
        EXPECT_FALSE(contains(capture.text(), "scan0001.txt"));
        expectNoTrace(road, file);
    }
}

TEST(RoadOfANewFile, AHiddenFileGivesOnlyItsDebugLine)
{
    Road road;
    const auto folder = road.addFolder("Bureau");
    const fs::path file = Road::write(folder, ".DS_Store");
    StandardErrorCapture capture;
    ASSERT_TRUE(road.handle(file, folder));
    const std::string log = capture.text();
    EXPECT_TRUE(contains(log, "lumaro: debug: ignoré (hidden) : .DS_Store\n")) << log;
    EXPECT_FALSE(contains(log, "traitement")) << log;
    expectNoTrace(road, file);
}

TEST(RoadOfANewFile, JobsRunInQueueOrderAndAFileReportedAgainWhilePendingIsProposedOnce)
{
    Road road;
    const auto folder = road.addFolder("Téléchargements");
    const fs::path first = Road::write(folder, "scan0001.txt");
    const fs::path second = Road::write(folder, "scan0002.txt", std::string(testing::letter) + "Référence 2\n");
    StandardErrorCapture capture;
    road.report(first, folder);
    road.report(second, folder);
    road.report(first, folder);
    // Appending never runs a job inside the producer's call.
    EXPECT_EQ(road.model().queuedJobs(), 3U);
    EXPECT_FALSE(road.model().handlingJob());
    ASSERT_TRUE(road.waitUntilIdle());
    road.report(first, folder);
    ASSERT_TRUE(road.waitUntilIdle());
    const std::string log = capture.text();

    const auto& pending = road.model().pending();
    ASSERT_EQ(pending.size(), 2U) << log;
    EXPECT_EQ(pending[0].proposal.url, first);
    EXPECT_EQ(pending[1].proposal.url, second);
    EXPECT_EQ(pending[0].folderID, folder->id());
    ASSERT_TRUE(road.server().waitForNotifies(2));
    const auto notifies = road.server().notifies();
    ASSERT_EQ(notifies.size(), 2U);
    EXPECT_EQ(notifies[0].summary.toStdString(), pending[0].proposal.fileName());
    EXPECT_TRUE(contains(notifies[0].body.toStdString(), "scan0001.txt"));
    // Both files wait in flight with their proposals; neither was renamed or marked.
    EXPECT_EQ(road.model().inFlight.size(), 2U);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(ProcessedMarker::isMarked(first));
    EXPECT_FALSE(road.model().processingName());
    EXPECT_TRUE(contains(log, "lumaro: info: traitement : scan0001.txt\n")) << log;
    EXPECT_TRUE(contains(log, "lumaro: info: proposition fallback conf ")) << log;
}

TEST(RoadOfANewFile, AFileAlreadyInHandIsNotTakenUpAgain)
{
    struct Case {
        const char* label;
        std::unordered_set<FileIdentity> AppModel::*set;
    };
    const std::vector<Case> cases {
        { "in flight", &AppModel::inFlight },
        { "renamed in this run without a marker", &AppModel::unmarked },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        Road road;
        const auto folder = road.addFolder("Téléchargements");
        const fs::path file = Road::write(folder, "scan0001.txt");
        (road.model().*row.set).insert(*FileIdentity::of(file));
        StandardErrorCapture capture;
        ASSERT_TRUE(road.handle(file, folder));
        EXPECT_FALSE(contains(capture.text(), "scan0001.txt"));
        EXPECT_TRUE(road.model().pending().empty());
        EXPECT_FALSE(ProcessedMarker::isMarked(file));
    }
}

TEST(RoadOfANewFile, AFileThatDoesNotSettleOrStaysEmptyIsDroppedWithoutMarker)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* label;
        std::string content;
        bool growing;
    };
    const std::vector<Case> cases {
        { "empty", "", false },
        { "growing past the timeout", testing::letter, true },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        // A quiet period well above the writer's pace, so a busy machine cannot fake a pause.
        Road road(FileStabilizer { 400ms, 20ms, 2s });
        const auto folder = road.addFolder("Téléchargements");
        const fs::path file = Road::write(folder, "scan0001.txt", row.content);
        std::atomic<bool> done = false;
        std::jthread writer;
        if (row.growing)
            writer = std::jthread([&] {
                while (!done) {
                    std::ofstream(file, std::ios::app) << "ligne\n";
                    std::this_thread::sleep_for(5ms);
                }
            });
        ASSERT_TRUE(road.handle(file, folder));
        done = true;
        writer = {};
        expectNoTrace(road, file);
    }
}

TEST(RoadOfANewFile, AFileReplacedWhileSettlingIsDropped)
{
    // The application's quiet period, so that the file is surely replaced during the wait.
    Road road(FileStabilizer {});
    const auto folder = road.addFolder("Téléchargements");
    const fs::path file = Road::write(folder, "scan0001.txt");
    road.report(file, folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !road.model().inFlight.empty(); }, 60000));
    const auto before = FileIdentity::of(file);
    const fs::path other = Road::write(folder, ".replacement", std::string(testing::letter) + "Autre\n");
    fs::rename(other, file);
    ASSERT_NE(FileIdentity::of(file), before);
    ASSERT_TRUE(road.waitUntilIdle());
    expectNoTrace(road, file);
}

// The real worker, held back until the test lets it read.
class HeldReader : public Summarizing {
public:
    [[nodiscard]] ContentSummary summarize(const fs::path& url, std::stop_token stop) const override
    {
        while (!released && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return reader.summarize(url, stop);
    }

    mutable std::atomic<bool> released = false;
    ReaderProcess reader;
};

TEST(RoadOfANewFile, AProposalIsDroppedWhenItsFolderStopsBeingWatchedMeanwhile)
{
    struct Case {
        const char* label;
        std::function<void(Road&, const std::shared_ptr<WatchedFolder>&)> meanwhile;
    };
    const std::vector<Case> cases {
        { "disabled", [](Road& road, const auto& folder) {
             folder->setEnabled(false);
             EXPECT_TRUE(road.model().save());
         } },
        { "removed", [](Road& road, const auto& folder) {
             road.model().context().remove(folder);
             EXPECT_TRUE(road.model().save());
         } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        const auto reader = std::make_shared<HeldReader>();
        Road road(testing::quickStabilizer(), reader);
        const auto folder = road.addFolder("Téléchargements", true);
        road.coordinator().settings().setAutoThreshold(0);
        const fs::path file = Road::write(folder, "scan0001.txt");
        road.report(file, folder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return road.model().processingName().has_value(); }, 60000));
        row.meanwhile(road, folder);
        reader->released = true;
        ASSERT_TRUE(road.waitUntilIdle());
        expectNoTrace(road, file);
    }
}

TEST(RoadOfANewFile, ClosingTheModelInTheMiddleOfAJobLeavesTheFileAlone)
{
    // The application's stabiliser: the job is surely still waiting when the model closes.
    Road road(FileStabilizer {});
    const auto folder = road.addFolder("Téléchargements", true);
    const fs::path file = Road::write(folder, "scan0001.txt");
    road.report(file, folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !road.model().inFlight.empty(); }, 60000));
    road.coordinator().restart();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(ProcessedMarker::isMarked(file));
    EXPECT_TRUE(road.coordinator().context().fetchRecords().empty());
}

// The confidence the fallback gives the letter, as the coordinator's own pipeline reads it.
double confidenceOf(Road& road, const fs::path& file)
{
    const PipelineOutcome outcome = road.model().makePipeline().propose(file);
    EXPECT_TRUE(outcome.asProposal());
    return outcome.asProposal() ? outcome.asProposal()->confidence : 0;
}

TEST(RoadOfANewFile, AnAutomaticFolderRenamesAtTheThresholdAndProposesBelowIt)
{
    struct Case {
        const char* label;
        bool automatic;
        double aboveConfidence; // the threshold, relative to the proposal's confidence
        bool notifyAutomatic;
        bool renamed;
    };
    const std::vector<Case> cases {
        { "at the threshold", true, 0.0, true, true },
        { "a hundredth below", true, 0.01, true, false },
        { "at the threshold, without telling", true, 0.0, false, true },
        { "a folder that only proposes", false, -0.5, true, false },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        Road road;
        const auto folder = road.addFolder("Téléchargements", row.automatic);
        const fs::path file = Road::write(folder, "scan0001.txt");
        const double confidence = confidenceOf(road, file);
        road.coordinator().settings().setAutoThreshold(confidence + row.aboveConfidence);
        road.coordinator().settings().setNotifyAutomatic(row.notifyAutomatic);
        const std::string proposed = road.model().makePipeline().propose(file).asProposal()->fileName();
        ASSERT_TRUE(road.handle(file, folder));

        EXPECT_EQ(fs::exists(file), !row.renamed);
        EXPECT_EQ(fs::exists(fs::path(folder->path()) / proposed), row.renamed);
        EXPECT_EQ(road.model().pending().size(), row.renamed ? 0U : 1U);
        EXPECT_EQ(road.model().inFlight.size(), row.renamed ? 0U : 1U);
        EXPECT_FALSE(road.model().processingName());
        // A last notification of the test's own: messages of one connection arrive in order,
        // so whatever the road posted has arrived before it.
        road.model().notifier().notifyRenamed(Uuid::random(), "fin", "fin");
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto notifies = road.server().notifies();
            return !notifies.empty() && notifies.back().summary == "Renommé : fin";
        }));
        const auto notifies = road.server().notifies();
        const bool notified = !row.renamed || row.notifyAutomatic;
        ASSERT_EQ(notifies.size(), notified ? 2U : 1U);
        if (notified) {
            EXPECT_EQ(notifies.front().summary.toStdString(), row.renamed ? "Renommé : " + proposed : proposed);
        }
    }
}

TEST(RoadOfANewFile, AFileWithNoTitleIsMarkedSkippedAndNotProposedAgain)
{
    Road road;
    const auto folder = road.addFolder("Téléchargements");
    const fs::path file = Road::write(folder, "scan0001.txt", "1234 5678\n");
    StandardErrorCapture capture;
    ASSERT_TRUE(road.handle(file, folder));
    ASSERT_TRUE(road.handle(file, folder));
    const std::string log = capture.text();
    EXPECT_TRUE(contains(log, "lumaro: info: aucune proposition : scan0001.txt\n")) << log;
    EXPECT_TRUE(contains(log, "lumaro: debug: ignoré (processed) : scan0001.txt\n")) << log;
    const auto marker = ProcessedMarker::read(file);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->state, ProcessedMarker::State::skipped);
    EXPECT_EQ(marker->originalName, "scan0001.txt");
    EXPECT_LT(std::chrono::system_clock::now() - marker->date, std::chrono::minutes(5));
    EXPECT_TRUE(road.model().pending().empty());
    EXPECT_TRUE(road.model().inFlight.empty());
}

TEST(RoadOfANewFile, APipelineFailureLogsItsLineAndLeavesNoMarker)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* label;
        std::shared_ptr<const Summarizing> reader; // null: the real worker
        const char* name;
        std::string content;
    };
    ReaderProcess::Configuration standIn;
    standIn.command = { LUMARO_STANDIN_READER };
    standIn.deadline = 2s;
    standIn.log = [](std::string_view) {};
    const std::vector<Case> cases {
        { "unreadable document", nullptr, "scan0001.pdf", "%PDF-1.4\nceci n'est pas un PDF\n" },
        { "worker crash", std::make_shared<ReaderProcess>(standIn), "crash0001.txt", testing::letter },
        { "worker deadline", std::make_shared<ReaderProcess>(standIn), "hang0001.txt", testing::letter },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        Road road(testing::quickStabilizer(), row.reader);
        // The stand-in reads its part from the name, which is then not a generic one.
        road.coordinator().settings().setGenericOnly(false);
        const auto folder = road.addFolder("Téléchargements");
        const fs::path file = Road::write(folder, row.name, row.content);
        StandardErrorCapture capture;
        ASSERT_TRUE(road.handle(file, folder));
        const std::string log = capture.text();
        EXPECT_TRUE(contains(log, "lumaro: error: pipeline " + std::string(row.name) + ": ")) << log;
        expectNoTrace(road, file);
    }
}

} // namespace
} // namespace lumaro

/*
 * Sends files through the job worker of a Road and checks where each ends up: dropped, proposed,
 * renamed, marked as skipped or failed. A test writes a file, reports it to the queue, runs the
 * event loop until the model is idle, then compares the pending proposals, the identities in hand,
 * the records, the marker, the log and the notifications. Tests that interfere halfway first wait
 * on isInHand or processingName, which tell how far the job has got. Each table row builds its own
 * Road, so no state passes from one case to the next.
 */
#include "model/RoadFixture.h"

#include "appsupport/StandardErrorCapture.h"
#include "extraction/ReaderProcess.h"
#include "files/FakeFileOperations.h"
#include "files/FileIdentity.h"

#include <gtest/gtest.h>

#include <atomic>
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

// What a job left on the file: nothing of it may remain when the road drops the file, nor of
// the file that stood there before.
void expectNoTrace(Road& road, const fs::path& file, const std::optional<FileIdentity>& before = std::nullopt)
{
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(ProcessedMarker::isMarked(file));
    EXPECT_TRUE(road.model().pending().empty());
    // The identity is taken again from the path, so after a replacement it is the new file's, and
    // the caller passes the old one as before. An empty optional is skipped.
    for (const auto& identity : { FileIdentity::of(file), before })
        if (identity) {
            EXPECT_FALSE(road.model().isInHand(*identity));
        }
    EXPECT_FALSE(road.model().processingName());
    EXPECT_TRUE(road.server().notifies().empty());
}

TEST(RoadOfANewFile, AFileOfAFolderNotToBeWorkedOnIsDroppedWithoutALine)
{
    struct Case {
        const char* label;
        // Returning the id lets the "removed" row report a random one that belongs to no folder,
        // with no real removal needed.
        std::function<Uuid(Road&, const std::shared_ptr<WatchedFolder>&)> prepare; // the folder id reported
    };
    const std::vector<Case> cases {
        { "paused", [](Road& road, const auto& folder) {
             road.model().setPaused(true);
             return folder->id();
         } },
        { "disabled", [](Road& road, const auto& folder) {
             road.model().setFolderEnabled(folder->id(), false);
             return folder->id();
         } },
        { "removed", [](Road&, const auto&) { return Uuid::random(); } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        Road road;
        const auto folder = road.addFolder("Téléchargements");
        const fs::path file = Road::write(folder, "scan0001.txt");
        // The folder's state is changed before the file is queued, so the job finds it already in
        // place.
        const Uuid reported = row.prepare(road, folder);
        StandardErrorCapture capture;
        // Queued directly, not through report, which would pass the folder's own id even in the
        // "removed" row.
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
    // "traitement" is the line logged for a file that is taken up, so its absence shows the file
    // was turned away before that.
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
    // The second report of the first file stands behind the other file's job, so by the time it
    // runs the first proposal is already pending.
    road.report(first, folder);
    road.report(second, folder);
    road.report(first, folder);
    // Appending never runs a job inside the producer's call.
    EXPECT_EQ(road.model().queuedJobs(), 3U);
    EXPECT_FALSE(road.model().handlingJob());
    ASSERT_TRUE(road.waitUntilIdle());
    // This report comes when the queue is empty, where only the pending proposal can hold the file
    // back.
    road.report(first, folder);
    ASSERT_TRUE(road.waitUntilIdle());
    const std::string log = capture.text();

    const auto& pending = road.model().pending();
    // An assertion, because the checks below index both entries.
    ASSERT_EQ(pending.size(), 2U) << log;
    EXPECT_EQ(pending[0].proposal.url, first);
    EXPECT_EQ(pending[1].proposal.url, second);
    EXPECT_EQ(pending[0].folderID, folder->id());
    // Notifications travel over a connection and may arrive after the model is idle, hence the
    // wait before they are counted.
    ASSERT_TRUE(road.server().waitForNotifies(2));
    const auto notifies = road.server().notifies();
    ASSERT_EQ(notifies.size(), 2U);
    // The summary is the proposed name, while the body mentions the name the file has now.
    EXPECT_EQ(notifies[0].summary.toStdString(), pending[0].proposal.fileName());
    EXPECT_TRUE(contains(notifies[0].body.toStdString(), "scan0001.txt"));
    // Both files wait in flight with their proposals; neither was renamed or marked.
    EXPECT_TRUE(road.model().isInHand(*FileIdentity::of(first)));
    EXPECT_TRUE(road.model().isInHand(*FileIdentity::of(second)));
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(ProcessedMarker::isMarked(first));
    EXPECT_FALSE(road.model().processingName());
    EXPECT_TRUE(contains(log, "lumaro: info: traitement : scan0001.txt\n")) << log;
    EXPECT_TRUE(contains(log, "lumaro: info: proposition fallback conf ")) << log;
}

TEST(RoadOfANewFile, AFileAlreadyInHandIsNotTakenUpAgain)
{
    // A volume that keeps no user attributes, so a renamed file carries no marker.
    testing::FakeFileOperations noAttributes;
    // Created outside the loop, so it outlives each Road it is handed to.
    noAttributes.onSetAttribute = [](const fs::path&) { return std::optional<int>(ENOTSUP); };
    struct Case {
        const char* label;
        bool automatic; // renamed at once without its marker, else waiting as a proposal
    };
    for (const Case& row : { Case { "waiting as a proposal", false }, Case { "renamed in this run without a marker", true } }) {
        SCOPED_TRACE(row.label);
        Road road;
        road.model().setFileOperations(noAttributes);
        // At threshold 0 the confidence cannot hold a rename back, so the folder's automatic flag
        // alone decides between the two rows.
        road.model().setAutoThreshold(0);
        // The renamed file's name is a descriptive one, which the road would otherwise leave aside.
        road.model().setGenericOnly(false);
        const auto folder = road.addFolder("Téléchargements", row.automatic);
        fs::path file = Road::write(folder, "scan0001.txt");
        // A rename keeps the inode, so this identity still designates the file when the automatic
        // row has given it another name.
        const FileIdentity identity = *FileIdentity::of(file);
        ASSERT_TRUE(road.handle(file, folder));
        // Both rows must start the second round with the file in hand: one through its proposal,
        // the other because no marker could be written.
        ASSERT_TRUE(road.model().isInHand(identity));
        ASSERT_EQ(road.model().pending().size(), row.automatic ? 0U : 1U);
        // The old path no longer exists in the automatic row, so the second report has to use the
        // name kept in the only record.
        if (row.automatic)
            file = fs::path(folder->path()) / road.coordinator().context().fetchRecords().front()->newName();
        ASSERT_TRUE(road.server().waitForNotifies(row.automatic ? 0 : 1));

        // Capturing starts after the first round, whose lines do name the file; the second round
        // must not name it at all.
        StandardErrorCapture capture;
        ASSERT_TRUE(road.handle(file, folder));
        EXPECT_FALSE(contains(capture.text(), file.filename().string())) << capture.text();
        EXPECT_EQ(road.model().pending().size(), row.automatic ? 0U : 1U);
        // A second rename would add a record, making 2 in the automatic row.
        EXPECT_EQ(road.coordinator().context().fetchRecords().size(), row.automatic ? 1U : 0U);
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
        // The writer thread reads this flag while the test thread sets it, hence the atomic.
        std::atomic<bool> done = false;
        std::jthread writer;
        if (row.growing)
            writer = std::jthread([&] {
                while (!done) {
                    // The stream is opened and closed at each turn, so each line reaches the file
                    // at once and its size keeps growing. With about 5 ms between lines, the
                    // writer would have to stall for some 80 turns to look quiet for 400 ms.
                    std::ofstream(file, std::ios::app) << "ligne\n";
                    std::this_thread::sleep_for(5ms);
                }
            });
        ASSERT_TRUE(road.handle(file, folder));
        // Must come before the writer is replaced: the loop takes no stop token and ends only on
        // this flag.
        done = true;
        // Assigning an empty jthread joins the running one, so nothing is writing to the file any
        // more when its traces are checked.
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
    const auto before = FileIdentity::of(file);
    road.report(file, folder);
    // Once the first file is in hand, the job has noted its identity. Replacing it earlier would
    // simply have the job start on the new file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return road.model().isInHand(*before); }, 60000));
    // Written in full beside the target, then moved over it in one step, so the path never leads
    // to a missing or half-written file. The leading dot makes it a hidden file meanwhile.
    const fs::path other = Road::write(folder, ".replacement", std::string(testing::letter) + "Autre\n");
    fs::rename(other, file);
    // The two files existed at the same time, so their inodes differ; this confirms that the
    // replacement really took place.
    ASSERT_NE(FileIdentity::of(file), before);
    ASSERT_TRUE(road.waitUntilIdle());
    // Neither the old identity nor the new one may stay in hand.
    expectNoTrace(road, file, before);
}

// The real worker, held back until the test lets it read.
class HeldReader : public Summarizing {
public:
    [[nodiscard]] ContentSummary summarize(const fs::path& url, std::stop_token stop) const override
    {
        // Polls every 5 ms until the test releases it. A stop request also ends the wait, so
        // closing the model does not hang on a reader nobody released; the same token then goes on
        // to the real reader.
        while (!released && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return reader.summarize(url, stop);
    }

    // Mutable because summarize is const, and atomic because the test sets it while another thread
    // may be waiting in the loop.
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
        { "disabled", [](Road& road, const auto& folder) { road.model().setFolderEnabled(folder->id(), false); } },
        { "removed", [](Road& road, const auto& folder) { road.model().removeFolder(folder->id()); } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        const auto reader = std::make_shared<HeldReader>();
        Road road(testing::quickStabilizer(), reader);
        const auto folder = road.addFolder("Téléchargements", true);
        // With an automatic folder and threshold 0 the file would be renamed if the job went on,
        // so the final check rules out a rename as well as a proposal.
        road.model().setAutoThreshold(0);
        const fs::path file = Road::write(folder, "scan0001.txt");
        road.report(file, folder);
        // processingName is set once the job is past settling. The reader then holds it, so the
        // folder changes while the job is under way and before there is any content to propose
        // from.
        ASSERT_TRUE(QTest::qWaitFor([&] { return road.model().processingName().has_value(); }, 60000));
        row.meanwhile(road, folder);
        // Released only after the folder has changed; the other way round, the job could finish
        // first.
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return road.model().isInHand(*FileIdentity::of(file)); }, 60000));
    // The restart closes the model with the job still in hand, without waiting for it to become
    // idle.
    road.coordinator().restart();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(ProcessedMarker::isMarked(file));
    // Asked of the context that exists after the restart, so a record saved during the close would
    // show up here.
    EXPECT_TRUE(road.coordinator().context().fetchRecords().empty());
}

// The confidence the fallback gives the letter, as the coordinator's own pipeline reads it.
double confidenceOf(Road& road, const fs::path& file)
{
    // Runs the pipeline directly, outside the queue, so thresholds can be set relative to the
    // actual confidence without a figure copied into the test.
    const PipelineOutcome outcome = road.model().makePipeline().propose(file);
    EXPECT_TRUE(outcome.asProposal());
    // Without a proposal the expectation above has already failed the test, and 0 only avoids
    // reading an empty result.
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
    // The threshold is the confidence plus the offset. With an offset of 0 they are equal and the
    // file is renamed, so the comparison includes equality; with 0.01 the confidence falls short
    // and a proposal is made. In the last row the threshold is 0.5 under the confidence, yet the
    // folder is not automatic, so it still only proposes.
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
        // Adding 0.0 leaves the double unchanged, so the first row tests exact equality with no
        // rounding in between.
        road.model().setAutoThreshold(confidence + row.aboveConfidence);
        road.model().setNotifyAutomatic(row.notifyAutomatic);
        // The name and the identity are taken before the job runs, because afterwards the file may
        // no longer be at this path.
        const std::string proposed = road.model().makePipeline().propose(file).asProposal()->fileName();
        const FileIdentity identity = *FileIdentity::of(file);
        ASSERT_TRUE(road.handle(file, folder));

        EXPECT_EQ(fs::exists(file), !row.renamed);
        const fs::path renamed = fs::path(folder->path()) / proposed;
        EXPECT_EQ(fs::exists(renamed), row.renamed);
        EXPECT_EQ(road.model().pending().size(), row.renamed ? 0U : 1U);
        // A renamed file is let go once it carries its marker; a proposal keeps it in hand.
        EXPECT_EQ(road.model().isInHand(identity), !row.renamed || !ProcessedMarker::isMarked(renamed));
        EXPECT_FALSE(road.model().processingName());
        // A last notification of the test's own: messages of one connection arrive in order,
        // so whatever the road posted has arrived before it.
        road.coordinator().notifier().notifyRenamed(Uuid::random(), "fin", "fin");
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto notifies = road.server().notifies();
            return !notifies.empty() && notifies.back().summary == "Renommé : fin";
        }));
        const auto notifies = road.server().notifies();
        // Only a silent rename posts nothing. That row ends with 1 notification, the test's own,
        // and the others with 2.
        const bool notified = !row.renamed || row.notifyAutomatic;
        ASSERT_EQ(notifies.size(), notified ? 2U : 1U);
        if (notified) {
            // A rename is announced with a prefix, a proposal by its bare name.
            EXPECT_EQ(notifies.front().summary.toStdString(), row.renamed ? "Renommé : " + proposed : proposed);
        }
    }
}

TEST(RoadOfANewFile, AFileWithNoTitleIsMarkedSkippedAndNotProposedAgain)
{
    Road road;
    const auto folder = road.addFolder("Téléchargements");
    // Digits alone give the fallback no title to find.
    const fs::path file = Road::write(folder, "scan0001.txt", "1234 5678\n");
    StandardErrorCapture capture;
    ASSERT_TRUE(road.handle(file, folder));
    // The second round meets the marker left by the first, which is why the log is expected to
    // hold both the "aucune proposition" line and the "processed" one.
    ASSERT_TRUE(road.handle(file, folder));
    const std::string log = capture.text();
    EXPECT_TRUE(contains(log, "lumaro: info: aucune proposition : scan0001.txt\n")) << log;
    EXPECT_TRUE(contains(log, "lumaro: debug: ignoré (processed) : scan0001.txt\n")) << log;
    const auto marker = ProcessedMarker::read(file);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->state, ProcessedMarker::State::skipped);
    EXPECT_EQ(marker->originalName, "scan0001.txt");
    // Shows the marker carries the time of the job; five minutes leave room for a slow machine.
    EXPECT_LT(std::chrono::system_clock::now() - marker->date, std::chrono::minutes(5));
    EXPECT_TRUE(road.model().pending().empty());
    // Unlike a proposal, a skipped file is let go, since its marker is enough to turn it away next
    // time.
    EXPECT_FALSE(road.model().isInHand(*FileIdentity::of(file)));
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
    // Bounds the "hang" row, which ends only when this deadline expires.
    standIn.deadline = 2s;
    // The reader's own lines are discarded, so the captured log holds what the model reports.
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
        road.model().setGenericOnly(false);
        const auto folder = road.addFolder("Téléchargements");
        const fs::path file = Road::write(folder, row.name, row.content);
        StandardErrorCapture capture;
        ASSERT_TRUE(road.handle(file, folder));
        const std::string log = capture.text();
        // Only the start of the line is compared, because the reason after the colon differs from
        // row to row.
        EXPECT_TRUE(contains(log, "lumaro: error: pipeline " + std::string(row.name) + ": ")) << log;
        // A failure leaves neither marker nor identity in hand, unlike a file without a title,
        // which is marked as skipped.
        expectNoTrace(road, file);
    }
}

} // namespace
} // namespace lumaro

/*
 * Runs a folder through the model's batch analysis on a temporary BatchRoad and checks how its
 * entries are sorted, queued and analysed. The usual order is to write files, call analyse() to
 * get the batch once the folder is listed, then wait with waitUntilAnalysed() while the event loop
 * works through the jobs. Files are set apart by their names and by the ProcessedMarker stored on
 * them, so several tests plant markers before the listing. Later tests stop, close or extend a
 * batch while a job is reading, and compare the jobs counted with the items proposed.
 */
#include "model/BatchFixture.h"

#include "appsupport/StandardErrorCapture.h"
#include "files/FileIdentity.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <fstream>

namespace lumaro {
namespace {

using testing::BatchRoad;
using testing::StandardErrorCapture;
namespace fs = std::filesystem;
using State = ProcessedMarker::State;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Counts 50 years of 365 days (18250 days) forward from the clock's epoch, not back from now. The
// result is a fixed past moment, so a marker written during a test always has a later date.
std::chrono::system_clock::time_point longAgo()
{
    return std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
}

// What a folder's sorting gave, as the windows read it from the batch.
struct Counts {
    // Jobs queued for analysis. The order of the six fields matters, because of() and the rows of
    // the test table fill them by position.
    std::int64_t total = 0;
    // In fillFolder only Photos counts here: the hidden .cache and the symbolic link to Photos do
    // not.
    std::int64_t subfolders = 0;
    // Files set aside because of a marker other than skipped; a marker that cannot be parsed
    // counts here too.
    std::int64_t alreadyDone = 0;
    std::int64_t notLocal = 0;
    // Files whose names already describe them. They are set aside only when the model takes
    // generic names alone; otherwise they are queued and this stays 0.
    std::size_t wellNamed = 0;
    // Files with a skipped marker, kept apart from alreadyDone so that the user can ask for them
    // again.
    std::size_t noTitleBefore = 0;

    static Counts of(const Batch& batch)
    {
        return { batch.total(), batch.subfolders(), batch.alreadyDone(), batch.notLocal(),
            batch.wellNamed().size(), batch.noTitleBefore().size() };
    }
    // Compares all six fields, so a single EXPECT_EQ covers the whole sorting.
    friend bool operator==(const Counts&, const Counts&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Counts.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Counts& c, std::ostream* out)
{
    *out << "total " << c.total << ", subfolders " << c.subfolders << ", alreadyDone " << c.alreadyDone
         << ", notLocal " << c.notLocal << ", wellNamed " << c.wellNamed << ", noTitleBefore "
         << c.noTitleBefore;
}

// Every kind of entry a folder holds, around twenty generic names to analyse.
void fillFolder(BatchRoad& road)
{
    road.writeScans(20);
    fs::create_directory(road.path("Photos"));
    fs::create_directory(road.path(".cache"));
    fs::create_directory_symlink(road.path("Photos"), road.path("raccourci"));
    // This file, .DS_Store and donnees.xyz end up in none of the counts: they are neither
    // candidates nor reported as set aside.
    road.write("film.crdownload");
    road.write(".DS_Store");
    road.write("donnees.xyz");
    road.write("Rapport annuel de la société.txt");
    // The five marked files split 1 and 4: scan0101 (skipped) goes to noTitleBefore, while
    // scan0102 to scan0105 make up the alreadyDone count of 4.
    ProcessedMarker::write(
        road.write("scan0101.txt", "1234 5678\n"), State::skipped, "scan0101.txt", longAgo());
    ProcessedMarker::write(road.write("scan0102.txt"), State::renamed, "IMG_1.txt", longAgo());
    ProcessedMarker::write(road.write("scan0103.txt"), State::undone, "scan0103.txt", longAgo());
    ProcessedMarker::write(road.write("scan0104.txt"), State::ignored, "scan0104.txt", longAgo());
    const std::string garbage = "pas du JSON";
    // Writes the attribute directly because ProcessedMarker::write would produce a readable
    // marker. Flags 0 create the attribute or replace it. The ASSERT_ macros return without a
    // value, which is why this helper must be void.
    ASSERT_EQ(::lsetxattr(road.write("scan0105.txt").c_str(), ProcessedMarker::attributeName, garbage.data(),
                  garbage.size(), 0),
        0);
}

TEST(BatchAnalysis, SortsEveryKindOfEntryBeforeTheBatchIsShown)
{
    struct Case {
        const char* label;
        bool genericOnly;
        Counts counts;
    };
    // The rows differ by one file, the well-named Rapport: with generic names only it is set aside
    // (20 queued, 1 well named), otherwise it joins the queue (21 and 0).
    const std::vector<Case> cases {
        { "generic names only", true, { 20, 1, 4, 0, 1, 1 } },
        { "every name", false, { 21, 1, 4, 0, 0, 1 } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        BatchRoad road;
        road.model().setGenericOnly(row.genericOnly);
        fillFolder(road);
        // Empty until batchChanged fires with a batch present. An empty optional equals no Counts,
        // so the comparison below also fails if the signal never came.
        std::optional<Counts> shown;
        // Connected before analyse() so that the counts are copied at the moment of the signal;
        // read afterwards, total would already include the queued jobs.
        QObject::connect(&road.model(), &AppModel::batchChanged, [&] {
            if (road.model().batch())
                shown = Counts::of(*road.model().batch());
        });
        const auto batch = road.analyse();
        ASSERT_TRUE(batch);
        // Every count is complete when the batch is shown; its candidates are queued next.
        Counts beforeQueueing = row.counts;
        beforeQueueing.total = 0;
        EXPECT_EQ(shown, beforeQueueing);
        EXPECT_EQ(batch->total(), row.counts.total);
        EXPECT_EQ(batch->folderName(), road.folder()->displayName());
        EXPECT_EQ(batch->url(), fs::path(road.folder()->path()));
        ASSERT_TRUE(road.waitUntilAnalysed(batch));
        EXPECT_EQ(Counts::of(*batch), row.counts);
        EXPECT_EQ(batch->analysed(), row.counts.total);
        // As many items as jobs, since each candidate here yields a proposal; that is also why
        // noTitle stays 0.
        EXPECT_EQ(batch->items().size(), static_cast<std::size_t>(row.counts.total));
        EXPECT_EQ(batch->noTitle(), 0);
        EXPECT_EQ(batch->noTitleBefore(), std::vector<fs::path> { road.path("scan0101.txt") });
        if (row.genericOnly) {
            EXPECT_EQ(
                batch->wellNamed(), std::vector<fs::path> { road.path("Rapport annuel de la société.txt") });
        }
        // Nothing is renamed or marked before the user applies.
        for (const auto& item : batch->items()) {
            EXPECT_TRUE(fs::exists(item.proposal.url));
            EXPECT_FALSE(ProcessedMarker::isMarked(item.proposal.url));
            EXPECT_EQ(item.state, BatchItem::State::proposed());
            EXPECT_EQ(item.title, item.proposal.title);
        }
        EXPECT_TRUE(road.coordinator().context().fetchRecords().empty());
    }
}

// Numbers inside names compare by value and letter case is ignored. Plain byte order would give
// IMG_10, IMG_9, img_2, scan 10, scan 9 instead.
TEST(BatchAnalysis, CandidatesAreQueuedInTheOrderAPersonReadsTheirNames)
{
    BatchRoad road;
    for (const char* name : { "IMG_10.txt", "scan 10.txt", "img_2.txt", "IMG_9.txt", "scan 9.txt" })
        road.write(name, testing::letterNumber(static_cast<int>(std::string(name).size())));
    const auto batch = road.analyse();
    ASSERT_TRUE(batch);
    ASSERT_TRUE(road.waitUntilAnalysed(batch));
    const std::vector<std::string> expected { "img_2.txt", "IMG_9.txt", "IMG_10.txt", "scan 9.txt",
        "scan 10.txt" };
    EXPECT_EQ(BatchRoad::itemNames(*batch), expected);
}

TEST(BatchAnalysis, OneBatchAtATimeUntilItIsClosed)
{
    BatchRoad road;
    road.writeScans(3);
    const auto first = road.analyse();
    ASSERT_TRUE(first);
    ASSERT_TRUE(road.waitUntilAnalysed(first));
    road.write("scan0004.txt", testing::letterNumber(4));
    // Finished or not, the batch shown stays; the request changes nothing.
    EXPECT_EQ(road.analyse(), first);
    EXPECT_EQ(first->total(), 3);
    EXPECT_EQ(road.model().queuedJobs(), 0U);

    road.model().closeBatch();
    EXPECT_FALSE(road.model().batch());
    EXPECT_TRUE(first->cancelled());
    // Analysing left no marker on the first three files, so the new batch takes them again along
    // with scan0004, which makes 4.
    const auto second = road.analyse();
    ASSERT_TRUE(second);
    EXPECT_NE(second->id(), first->id());
    ASSERT_TRUE(road.waitUntilAnalysed(second));
    EXPECT_EQ(second->items().size(), 4U);
}

TEST(BatchAnalysis, ARequestWhileTheFolderIsListedStartsNothingMore)
{
    BatchRoad road;
    road.writeScans(4);
    // Both before the listing comes back from its thread.
    road.model().analyseExisting(road.folder()->id());
    road.model().analyseExisting(road.folder()->id());
    // The wait runs the event loop, which lets the listing come back. If neither call had started
    // a listing, it would end at once and the check for a batch would fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !road.model().listingBatch(); }, 120000));
    const auto batch = road.model().batch();
    ASSERT_TRUE(batch);
    // Two listings feeding the same batch would have given 8.
    EXPECT_EQ(batch->total(), 4) << "the folder was queued twice";
    ASSERT_TRUE(road.waitUntilAnalysed(batch));
    EXPECT_EQ(batch->items().size(), 4U);
}

TEST(BatchAnalysis, AFolderWhoseBookmarkNoLongerResolvesGivesNoBatch)
{
    BatchRoad road;
    // The model still knows the folder and its id; only the directory on disk is gone, so the
    // request ends in an error for the user instead of an empty batch.
    fs::remove_all(road.folder()->path());
    EXPECT_FALSE(road.analyse());
    EXPECT_EQ(road.model().lastError(), "Accès perdu à « Téléchargements ». Ajoutez-le à nouveau.");
}

// Four files take four ways out of the queue: scan0001 becomes an item, scan0002 gets a skipped
// marker, scan0003 cannot be read and is logged, and scan0004 already waits as a proposal
// elsewhere and is only counted.
TEST(BatchAnalysis, EachJobEndsInAnItemAMarkerOrACount)
{
    BatchRoad road;
    road.model().setGenericOnly(false);
    // Well before the files, whatever the file system's clock granularity.
    road.folder()->setAddedAt(std::chrono::system_clock::now() - std::chrono::minutes(1));
    road.coordinator().context().save();
    const fs::path proposed = road.write("scan0001.txt");
    const fs::path nothing = road.write("scan0002.txt", "1234 5678\n");
    const fs::path broken = road.write("scan0003.pdf", "%PDF-1.4\nceci n'est pas un PDF\n");
    const fs::path busy = road.write("scan0004.txt", testing::letterNumber(4));
    // A new file of the watched folder that waits as a proposal on its own road.
    ASSERT_TRUE(road.handle(busy, road.folder()));
    ASSERT_EQ(road.model().pending().size(), 1U);

    // Started after handle(), so that what the watched-folder road logs about scan0004 cannot
    // upset the check that the batch logs nothing about it.
    StandardErrorCapture capture;
    std::vector<std::int64_t> progress;
    std::vector<std::optional<std::string>> reading;
    const auto batch = road.analyse();
    ASSERT_TRUE(batch);
    // Connecting after analyse() loses nothing: no job has finished by then, and the first value
    // recorded is 1.
    QObject::connect(batch.get(), &Batch::analysedChanged, [&] { progress.push_back(batch->analysed()); });
    QObject::connect(&road.model(), &AppModel::processingNameChanged,
        [&] { reading.push_back(road.model().processingName()); });
    ASSERT_TRUE(road.waitUntilAnalysed(batch));
    const std::string log = capture.text();

    ASSERT_EQ(batch->items().size(), 1U);
    EXPECT_EQ(batch->items().front().proposal.url, proposed);
    EXPECT_TRUE(contains(log, "lumaro: info: analyse : scan0001.txt\n")) << log;
    EXPECT_TRUE(contains(log, "lumaro: info: proposition existante conf ")) << log;
    EXPECT_FALSE(ProcessedMarker::isMarked(proposed));

    const auto marker = ProcessedMarker::read(nothing);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->state, State::skipped);
    EXPECT_EQ(marker->originalName, "scan0002.txt");
    EXPECT_TRUE(contains(log, "lumaro: info: analyse sans proposition : scan0002.txt\n")) << log;

    // A failed read leaves no marker, unlike a file that was read and gave no title.
    EXPECT_FALSE(ProcessedMarker::isMarked(broken));
    EXPECT_TRUE(contains(log, "lumaro: error: analyse scan0003.pdf: ")) << log;

    EXPECT_FALSE(contains(log, "scan0004.txt")) << log;
    EXPECT_FALSE(ProcessedMarker::isMarked(busy));
    // The file without a title and the unreadable one. The file already pending adds to analysed()
    // but not to this.
    EXPECT_EQ(batch->noTitle(), 2);

    // The views saw every step: one progress step per job, and the name of each file read.
    EXPECT_EQ(progress, (std::vector<std::int64_t> { 1, 2, 3, 4 }));
    // Each name is followed by an empty value when its job ends. scan0004 is missing because it is
    // passed over without being read.
    const std::vector<std::optional<std::string>> names { "scan0001.txt", std::nullopt, "scan0002.txt",
        std::nullopt, "scan0003.pdf", std::nullopt };
    EXPECT_EQ(reading, names);
}

TEST(BatchAnalysis, AProposalAtTheThresholdStartsSelected)
{
    struct Case {
        const char* label;
        double aboveConfidence;
        bool selected;
    };
    const std::vector<Case> cases {
        { "at the threshold", 0.0, true },
        { "a hundredth above the confidence", 0.01, false },
        { "below the confidence", -0.1, true },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        BatchRoad road;
        const fs::path file = road.write("scan0001.txt");
        // Proposes once outside the batch to learn the confidence this file gets, so the
        // thresholds are set relative to it and no score is written into the test.
        const PipelineOutcome outcome = road.model().makePipeline().propose(file);
        ASSERT_TRUE(outcome.asProposal());
        // With a confidence c the thresholds are c, c + 0.01 and c - 0.1: an item starts selected
        // when its confidence is equal to or above the threshold.
        road.model().setAutoThreshold(outcome.asProposal()->confidence + row.aboveConfidence);
        const auto batch = road.analyse();
        ASSERT_TRUE(batch);
        ASSERT_TRUE(road.waitUntilAnalysed(batch));
        ASSERT_EQ(batch->items().size(), 1U);
        EXPECT_EQ(batch->items().front().selected, row.selected);
    }
}

TEST(BatchAnalysis, FilesLeftAsideAreAnalysedOnRequest)
{
    BatchRoad road;
    const fs::path titled = road.write("scan0001.txt");
    const fs::path stillNothing = road.write("scan0002.txt", "1234 5678\n");
    const fs::path described = road.write("Contrat de location.txt", testing::letterNumber(3));
    const fs::path markedMeanwhile = road.write("Devis plomberie.txt", testing::letterNumber(5));
    // Old skipped markers put these two in noTitleBefore. The other two files are set aside for
    // their names, which leaves nothing to queue.
    for (const auto& file : { titled, stillNothing })
        ProcessedMarker::write(file, State::skipped, file.filename().string(), longAgo());
    const auto batch = road.analyse();
    ASSERT_TRUE(batch);
    // Nothing to analyse at first: the batch is analysed from the start.
    EXPECT_EQ(batch->total(), 0);
    EXPECT_FALSE(batch->isAnalysing());

    // False asks for the files that gave no title before, true for the well-named ones. Either way
    // the list is emptied and its files join the total of the same batch.
    road.model().analyseAlso(false);
    EXPECT_TRUE(batch->noTitleBefore().empty());
    EXPECT_EQ(batch->total(), 2);
    ASSERT_TRUE(road.waitUntilAnalysed(batch));
    EXPECT_EQ(BatchRoad::itemNames(*batch), std::vector<std::string> { "scan0001.txt" });
    EXPECT_EQ(batch->noTitle(), 1);
    // The file that again gave nothing carries a fresh marker.
    const auto marker = ProcessedMarker::read(stillNothing);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->state, State::skipped);
    // A date later than the planted one shows that the marker was written again and not merely
    // left in place.
    EXPECT_GT(marker->date, longAgo());

    // Well-named files are queued without the retry flag: one that a marker reached since the
    // listing is only counted.
    ProcessedMarker::write(markedMeanwhile, State::skipped, markedMeanwhile.filename().string(), longAgo());
    road.model().analyseAlso(true);
    EXPECT_TRUE(batch->wellNamed().empty());
    ASSERT_TRUE(road.waitUntilAnalysed(batch));
    EXPECT_EQ(BatchRoad::itemNames(*batch),
        (std::vector<std::string> { "scan0001.txt", "Contrat de location.txt" }));
    // Two retried and two well-named files: two items, one without a title, and one only counted
    // because of its marker, so noTitle does not move.
    EXPECT_EQ(batch->total(), 4);
    EXPECT_EQ(batch->noTitle(), 1);
}

// Waits until the batch's first job is reading its file.
bool waitUntilReading(BatchRoad& road)
{
    // Polls while running the event loop and returns false after 60 seconds. Callers need a job in
    // hand, because stopping before the first read would leave no item to finish.
    return QTest::qWaitFor([&] { return road.model().processingName().has_value(); }, 60000);
}

TEST(BatchAnalysis, StoppingLetsTheJobInHandFinishAndOnlyCountsTheOthers)
{
    BatchRoad road;
    road.writeScans(8);
    const auto batch = road.analyse();
    ASSERT_TRUE(batch);
    ASSERT_TRUE(waitUntilReading(road));
    road.model().stopBatch();
    EXPECT_TRUE(batch->cancelled());
    ASSERT_TRUE(road.waitUntilAnalysed(batch));
    EXPECT_EQ(road.model().batch(), batch);
    // The seven jobs left are counted without reading their files, so the progress still reaches
    // its end while noTitle stays 0.
    EXPECT_EQ(batch->analysed(), 8);
    EXPECT_EQ(BatchRoad::itemNames(*batch), std::vector<std::string> { "scan0001.txt" });
    EXPECT_EQ(batch->noTitle(), 0);
}

TEST(BatchAnalysis, QueueingMoreFilesRevivesAStoppedBatch)
{
    BatchRoad road;
    road.writeScans(5);
    road.write("Contrat de location.txt", testing::letterNumber(9));
    const auto batch = road.analyse();
    ASSERT_TRUE(batch);
    ASSERT_TRUE(waitUntilReading(road));
    road.model().stopBatch();
    // Called before the event loop turns again, while scans 2 to 5 are still queued. Clearing the
    // cancelled state lets them be analysed, and the extra file goes behind them: 5 + 1 = 6 items.
    road.model().analyseAlso(true);
    EXPECT_FALSE(batch->cancelled());
    ASSERT_TRUE(road.waitUntilAnalysed(batch));
    EXPECT_EQ(batch->items().size(), 6U);
    EXPECT_EQ(BatchRoad::itemNames(*batch).back(), "Contrat de location.txt");
}

TEST(BatchAnalysis, AClosedBatchIsCountedUnseenAndANewOneStartsAtOnce)
{
    BatchRoad road;
    road.writeScans(6);
    const auto closed = road.analyse();
    ASSERT_TRUE(closed);
    ASSERT_TRUE(waitUntilReading(road));
    road.model().closeBatch();
    EXPECT_FALSE(road.model().batch());
    EXPECT_TRUE(closed->cancelled());
    const auto next = road.analyse();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->total(), 6);
    ASSERT_TRUE(road.waitUntilAnalysed(next));
    // Waiting for the new batch is enough, as the closed one's jobs stand ahead in the queue. The
    // job in hand still gave its item; the other five were only counted.
    EXPECT_EQ(closed->analysed(), 6);
    EXPECT_EQ(closed->items().size(), 1U);
    EXPECT_EQ(next->items().size(), 6U);
    // Closing again, or stopping without a batch, does nothing.
    road.model().closeBatch();
    road.model().closeBatch();
    road.model().stopBatch();
    road.model().analyseAlso(true);
    EXPECT_FALSE(road.model().batch());
}

} // namespace
} // namespace lumaro

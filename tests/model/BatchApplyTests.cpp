/*
 * Applies and undoes analysed batches through the model and checks the item states, the files on
 * disk and the stored RenameRecords against each other. analysedBatch() prepares a batch with its
 * items selected, edit() changes single titles, and applyAll() and undoAll() start a run and turn
 * the event loop until renaming() is false. Runs go file by file, so a test that wants to step in
 * midway calls applyBatch() directly. Items are addressed by position, and scan0001 is position 0.
 */
#include "model/BatchFixture.h"

#include "store/RenameRecord.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace lumaro {
namespace {

using testing::BatchRoad;
namespace fs = std::filesystem;
using ItemState = BatchItem::State;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, which would differ from the text expected.
std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A batch of the folder's scans, analysed to the end.
std::shared_ptr<Batch> analysedBatch(BatchRoad& road, int files)
{
    road.writeScans(files);
    const auto batch = road.analyse();
    // No batch, a timeout and a wrong number of items all give null, so callers assert the result
    // before using positions.
    if (!batch || !road.waitUntilAnalysed(batch) || batch->items().size() != static_cast<std::size_t>(files))
        return nullptr;
    // The fallback's titles stay below the threshold; the user selects them all.
    std::vector<BatchItem> items = batch->items();
    for (auto& item : items)
        item.selected = true;
    // The loop above changed a copy; the batch sees the selection only once the items are handed
    // back.
    batch->setItems(std::move(items));
    return batch;
}

// Applies or undoes the batch and runs the event loop until every file has been through.
void applyAll(BatchRoad& road)
{
    // The first file is renamed inside this call and the others on later turns of the event loop,
    // hence the wait. A batch that has gone away also ends it, which keeps the condition from
    // using a null pointer.
    road.model().applyBatch();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !road.model().batch() || !road.model().batch()->renaming(); }, 60000));
}

// An undo also runs under renaming(), so the same wait fits.
void undoAll(BatchRoad& road)
{
    road.model().undoBatch();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !road.model().batch() || !road.model().batch()->renaming(); }, 60000));
}

void edit(Batch& batch, std::size_t position, std::string title, bool selected = true)
{
    // Works on a copy and puts it back through setItem(), whose result tells whether the batch
    // took it. A position out of range throws from at().
    BatchItem item = batch.items().at(position);
    item.title = std::move(title);
    item.selected = selected;
    ASSERT_TRUE(batch.setItem(std::move(item)));
}

TEST(BatchApply, EachSelectedItemGetsTheOutcomeOfItsCommit)
{
    BatchRoad road;
    const auto batch = analysedBatch(road, 6);
    ASSERT_TRUE(batch);
    // Titles alone make the names from here on, so a title can give a file its own name again.
    road.model().setTemplatePattern("{title}");
    edit(*batch, 1, "Contrat de location");
    edit(*batch, 2, "   ");
    // Keeps the title and only clears the selection, so this item tests being left out and nothing
    // else.
    edit(*batch, 4, batch->items()[4].title, false);
    // With the {title} pattern this gives scan0006.txt, the name the file already has. It counts
    // as renamed, yet no record is written.
    edit(*batch, 5, "scan0006");
    fs::remove(batch->items()[3].proposal.url);

    std::vector<std::optional<std::string>> previews;
    for (const auto& item : batch->items())
        previews.push_back(road.model().previewName(item));
    EXPECT_EQ(previews[0], batch->items()[0].proposal.fileName());
    EXPECT_EQ(previews[1], "Contrat de location.txt");
    // A title of spaces cleans to nothing, so there is no name to preview; applying reports the
    // same case as a failure.
    EXPECT_EQ(previews[2], std::nullopt);

    applyAll(road);
    const auto& items = batch->items();
    ASSERT_EQ(items.size(), 6U);
    ASSERT_TRUE(road.model().lastError());
    // The exact wording depends on the system, so the item's state is compared with the model's
    // message. The checks after the table then pin that message down: it must name scan0004.txt
    // and not be the one for an empty title.
    const std::string failure = *road.model().lastError();
    struct Expected {
        const char* label;
        ItemState state;
        bool selected;
    };
    const std::vector<Expected> expected {
        { "unedited", ItemState::renamed(*previews[0]), true },
        { "edited", ItemState::renamed("Contrat de location.txt"), true },
        { "title that cleans to nothing", ItemState::failed("Titre vide."), true },
        { "file deleted before applying", ItemState::failed(failure), true },
        { "not selected", ItemState::proposed(), false },
        { "name it already bears", ItemState::renamed("scan0006.txt"), true },
    };
    for (std::size_t position = 0; position < expected.size(); ++position) {
        SCOPED_TRACE(expected[position].label);
        EXPECT_EQ(items[position].state, expected[position].state) << items[position].state.text();
        EXPECT_EQ(items[position].selected, expected[position].selected);
    }
    EXPECT_NE(failure, "Titre vide.");
    EXPECT_TRUE(failure.find("scan0004.txt") != std::string::npos) << failure;
    EXPECT_TRUE(fs::exists(road.path(*previews[0])));
    EXPECT_TRUE(fs::exists(road.path("Contrat de location.txt")));
    EXPECT_TRUE(fs::exists(road.path("scan0003.txt")));
    EXPECT_TRUE(fs::exists(road.path("scan0005.txt")));
    EXPECT_TRUE(fs::exists(road.path("scan0006.txt")));

    // Records for the two renames and the failure only, each with the batch's id.
    const auto records = road.coordinator().context().fetchRecordsInBatch(batch->id());
    std::vector<std::pair<std::string, RenameRecord::Status>> written;
    for (const auto& record : records)
        written.emplace_back(record->originalName(), record->status());
    // Sorted by original name so that the comparison does not depend on the order in which the
    // records are fetched.
    std::sort(written.begin(), written.end());
    const std::vector<std::pair<std::string, RenameRecord::Status>> kept {
        { "scan0001.txt", RenameRecord::Status::done },
        { "scan0002.txt", RenameRecord::Status::done },
        { "scan0004.txt", RenameRecord::Status::failed },
    };
    EXPECT_EQ(written, kept);
    EXPECT_EQ(road.coordinator().context().fetchRecords().size(), 3U);
    // Positions 0, 1 and 5. This is one more than the records marked done, because the file that
    // kept its own name has no record.
    EXPECT_EQ(batch->renamedCount(), 3);

    // Applying again touches none of the items already applied.
    applyAll(road);
    EXPECT_EQ(batch->items(), items);
    EXPECT_EQ(road.coordinator().context().fetchRecords().size(), 3U);
}

// Three files are applied, the middle one is moved away, and the undo runs from the last to the
// first. The missing file must not stop the undo of the others.
TEST(BatchApply, UndoTakesBackNewestFirstAndProposesEveryRenamedItemAgain)
{
    BatchRoad road;
    const auto batch = analysedBatch(road, 3);
    ASSERT_TRUE(batch);
    const std::vector<std::string> titles { "Alpha", "Beta", "Gamma" };
    for (std::size_t position = 0; position < titles.size(); ++position)
        edit(*batch, position, titles[position]);
    applyAll(road);
    std::vector<std::string> applied;
    for (const auto& item : batch->items()) {
        ASSERT_EQ(item.state.stateCase(), ItemState::Case::renamed);
        // The titles are only part of the names under the default pattern, so the real names are
        // taken from the states.
        applied.push_back(item.state.text());
    }

    // The second file is put away by hand before the undo.
    fs::create_directory(road.path("Rangé"));
    // The record still points to the old place, so undoing this rename finds no file there.
    fs::rename(road.path(applied[1]), road.path("Rangé") / applied[1]);
    const auto records = road.coordinator().context().fetchRecordsInBatch(batch->id());
    ASSERT_EQ(records.size(), 3U);
    std::vector<std::string> undone;
    for (const auto& record : records) {
        // The lambda holds a plain pointer: an owning one, stored in the record's own connection,
        // would keep the record alive. The signal order gives the undo order, which the final
        // states alone could not show.
        QObject::connect(record.get(), &StoredRecord::changed, [&undone, record = record.get()] {
            if (record->status() == RenameRecord::Status::undone)
                undone.push_back(record->originalName());
        });
    }
    undoAll(road);

    EXPECT_EQ(undone, (std::vector<std::string> { "scan0003.txt", "scan0001.txt" }));
    for (const auto& record : records) {
        SCOPED_TRACE(record->originalName());
        const bool moved = record->originalName() == "scan0002.txt";
        // The moved file keeps its new name, so its record must stay done.
        EXPECT_EQ(record->status(), moved ? RenameRecord::Status::done : RenameRecord::Status::undone);
    }
    ASSERT_TRUE(road.model().lastError());
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // system's own wording open.
    EXPECT_EQ(road.model().lastError()->rfind("Annulation impossible : ", 0), 0U)
        << *road.model().lastError();
    EXPECT_TRUE(fs::exists(road.path("scan0001.txt")));
    EXPECT_TRUE(fs::exists(road.path("scan0003.txt")));
    for (std::size_t position = 0; position < titles.size(); ++position) {
        SCOPED_TRACE(titles[position]);
        const BatchItem& item = batch->items()[position];
        // This holds for the moved file as well, although its undo failed. The edited title and
        // the selection survive, so the batch can be applied again as it stands.
        EXPECT_EQ(item.state, ItemState::proposed());
        EXPECT_EQ(item.title, titles[position]);
        EXPECT_TRUE(item.selected);
    }
    EXPECT_EQ(batch->renamedCount(), 0);

    // Another file took the moved one's first name: applying again leaves it alone.
    const std::string stranger = "un autre fichier\n";
    std::ofstream(road.path("scan0002.txt"), std::ios::binary) << stranger;
    applyAll(road);
    EXPECT_EQ(batch->items()[0].state, ItemState::renamed(applied[0]));
    // A file does exist under scan0002.txt, so finding the path is not enough: the commit fails
    // because it is not the file that was analysed.
    EXPECT_EQ(batch->items()[1].state.stateCase(), ItemState::Case::failed);
    EXPECT_EQ(batch->items()[2].state, ItemState::renamed(applied[2]));
    EXPECT_EQ(contentOf(road.path("scan0002.txt")), stranger);
    EXPECT_TRUE(fs::exists(road.path("Rangé") / applied[1]));
    // The failed commit must not leave a marker on the other file either.
    EXPECT_FALSE(ProcessedMarker::isMarked(road.path("scan0002.txt")));
}

TEST(BatchApply, FileAfterFileUntilTheBatchIsClosed)
{
    BatchRoad road;
    const auto batch = analysedBatch(road, 3);
    ASSERT_TRUE(batch);
    road.model().applyBatch();
    // The first file is renamed before the event loop turns; the others wait for their turn.
    ASSERT_TRUE(batch->renaming());
    // Checked without running the event loop, which proves that the first rename happened inside
    // applyBatch().
    EXPECT_EQ(batch->items()[0].state.stateCase(), ItemState::Case::renamed);
    // One run at a time: the second request changes nothing.
    road.model().applyBatch();
    // Arrived meanwhile: it waits for the next run.
    Proposal another = batch->items()[2].proposal;
    // The copy would otherwise share its id with the item at position 2.
    another.id = Uuid::random();
    batch->appendItem(BatchItem::make(std::move(another), 0.0));
    road.model().closeBatch();
    // Waits on the batch held here, because the model has let go of it once closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batch->renaming(); }, 60000));
    // Closing came after the first file and before the second, so the run ends at 1 and the one
    // record written stays.
    EXPECT_EQ(batch->renamedCount(), 1) << "a closed batch was renamed further";
    EXPECT_EQ(batch->items()[2].state, ItemState::proposed());
    EXPECT_EQ(batch->items()[3].state, ItemState::proposed());
    EXPECT_TRUE(fs::exists(batch->items()[2].proposal.url));
    EXPECT_EQ(road.coordinator().context().fetchRecordsInBatch(batch->id()).size(), 1U);
}

// Applying or undoing with no batch is a quiet no-op: no error is shown to the user and no record
// is stored.
TEST(BatchApply, WithoutABatchNothingHappens)
{
    BatchRoad road;
    road.model().applyBatch();
    road.model().undoBatch();
    EXPECT_FALSE(road.model().batch());
    EXPECT_FALSE(road.model().lastError());
    EXPECT_TRUE(road.coordinator().context().fetchRecords().empty());
}

} // namespace
} // namespace lumaro

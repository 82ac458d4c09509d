// Applying a batch and taking it back: the name an item would get, the commits of the selected
// items with the batch's id in their records, and the undo of those records, newest first.
// None of it waits, so no batch job adds an item in the middle of a run.
#include "model/BatchOperations.h"

#include "files/FileNameParts.h"
#include "store/StoreError.h"
#include "text/Localization.h"

namespace lumaro {
namespace {

// The base name of the item's title: the proposal's own when the title was not edited.
std::optional<std::string> baseNameOf(const BatchItem& item, const NamingPipeline& pipeline)
{
    if (item.title == item.proposal.title)
        return item.proposal.baseName;
    return pipeline.baseName(item.title, item.proposal);
}

} // namespace

std::optional<std::string> BatchOperations::previewName(const Batch::Item& item) const
{
    if (item.title == item.proposal.title)
        return item.proposal.fileName();
    const std::optional<std::string> baseName = parts_.reading.makePipeline().baseName(item.title, item.proposal);
    if (!baseName)
        return std::nullopt;
    return item.proposal.policy.fileName(*baseName, FileNameParts::extension(item.proposal.url));
}

void BatchOperations::apply()
{
    if (!get())
        return;
    const std::shared_ptr<Batch> batch = get();
    const NamingPipeline pipeline = parts_.reading.makePipeline();
    const std::size_t count = batch->items().size();
    for (std::size_t position = 0; position < count; ++position) {
        BatchItem item = batch->items()[position];
        // Renamed and failed items are not applied again.
        if (!item.selected || item.state != BatchItem::State::proposed())
            continue;
        const std::optional<std::string> baseName = baseNameOf(item, pipeline);
        if (!baseName) {
            // Shown in the item only; lastError keeps what it had.
            item.state = BatchItem::State::failed(text::localized("Titre vide."));
            batch->setItem(std::move(item));
            continue;
        }
        const auto outcome = parts_.journal.commitRename(item.proposal, *baseName, false, batch->id());
        switch (outcome.kind) {
        case RenameJournal::CommitOutcome::Kind::committed:
            item.state = BatchItem::State::renamed(outcome.record->newName());
            break;
        case RenameJournal::CommitOutcome::Kind::unchanged:
            item.state = BatchItem::State::renamed(FileNameParts::name(item.proposal.url));
            break;
        case RenameJournal::CommitOutcome::Kind::failed:
            item.state = BatchItem::State::failed(parts_.lastError.get().value_or(std::string()));
            break;
        }
        batch->setItem(std::move(item));
    }
}

void BatchOperations::undo()
{
    if (!get())
        return;
    const std::shared_ptr<Batch> batch = get();
    std::vector<std::shared_ptr<RenameRecord>> records;
    try {
        records = parts_.store.context().fetchRecordsInBatch(batch->id());
    } catch (const StoreError&) {
        // Nothing to take back that can be found; the items are proposed again all the same.
    }
    // Newest first; a refused undo reports itself and the others go on.
    for (const auto& record : records) {
        if (record->status() == RenameRecord::Status::done)
            parts_.journal.undo(*record);
    }
    std::vector<BatchItem> items = batch->items();
    for (auto& item : items) {
        if (item.state.stateCase() == BatchItem::State::Case::renamed)
            item.state = BatchItem::State::proposed();
    }
    batch->setItems(std::move(items));
}

} // namespace lumaro

// Applying a batch and taking it back: the name an item would get, the commits of the selected
// items with the batch's id in their records, and the undo of those records, newest first.
// Applying does not wait, so no batch job adds an item in the middle of a run; each undo waits
// for its folder's bookmark to be resolved off the main thread.
#include "model/BatchOperations.h"

#include "files/FileNameParts.h"
#include "text/Localization.h"

#include <QPointer>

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
    if (!get() || (undoing_ && !undoing_->isReady()))
        return;
    undoing_.emplace(undoAll(get()));
}

QCoro::Task<> BatchOperations::undoAll(std::shared_ptr<Batch> batch)
{
    std::optional<StoreAccess::Records<RenameRecord>> records = parts_.store.fetchRecordsInBatch(batch->id());
    if (!records) {
        // Nothing to take back can be found: the user is told why, and the items are proposed
        // again all the same.
        parts_.lastError.report(
            text::localizedWith("Annulation impossible : %1", { parts_.store.lastReadFailure() }));
        records.emplace();
    }
    const QPointer<BatchOperations> self(this);
    // Newest first; a refused undo reports itself and the others go on.
    for (const auto& record : *records) {
        if (record->status() != RenameRecord::Status::done)
            continue;
        QCoro::Task<> undoing = parts_.journal.undo(record);
        co_await std::move(undoing);
        if (!self)
            co_return;
    }
    std::vector<BatchItem> items = batch->items();
    for (auto& item : items) {
        if (item.state.stateCase() == BatchItem::State::Case::renamed)
            item.state = BatchItem::State::proposed();
    }
    batch->setItems(std::move(items));
}

} // namespace lumaro

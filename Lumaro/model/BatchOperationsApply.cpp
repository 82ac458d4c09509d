// Applying a batch and taking it back: the name an item would get, the commits of the selected
// items with the batch's id in their records, and the undo of those records, newest first.
// Between two files the event loop turns, so the window shows each item's outcome as it
// comes; an item is read at its turn, and items that arrive meanwhile wait for the next run.
// Each undo waits for its folder's bookmark, resolved off the main thread.
#include "model/BatchOperations.h"

#include "files/FileNameParts.h"
#include "model/NextTurn.h"
#include "text/Localization.h"

#include <QPointer>

#include <utility>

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

void BatchOperations::run(
    const std::shared_ptr<Batch>& batch, QCoro::Task<> (BatchOperations::*each)(std::shared_ptr<Batch>))
{
    if (!batch || batch->renaming())
        return;
    batch->setRenaming(true);
    renaming_.emplace((this->*each)(batch));
}

void BatchOperations::apply() { run(get(), &BatchOperations::applyEach); }

void BatchOperations::undo() { run(get(), &BatchOperations::undoEach); }

QCoro::Task<> BatchOperations::applyEach(std::shared_ptr<Batch> batch)
{
    const QPointer<BatchOperations> self(this);
    const NamingPipeline pipeline = parts_.reading.makePipeline();
    // Items that arrive meanwhile wait for the next run.
    const std::size_t count = batch->items().size();
    bool first = true;
    for (std::size_t position = 0; position < count; ++position) {
        // Renamed and failed items are not applied again.
        const BatchItem& held = batch->items()[position];
        if (!held.selected || held.state != BatchItem::State::proposed())
            continue;
        if (!std::exchange(first, false)) {
            co_await nextTurn();
            // A closed batch is not renamed any further.
            if (!self || get() != batch)
                break;
        }
        // As the item stands at its turn: the user may have edited it meanwhile.
        BatchItem item = batch->items()[position];
        if (!item.selected || item.state != BatchItem::State::proposed())
            continue;
        const std::optional<std::string> baseName = baseNameOf(item, pipeline);
        if (!baseName) {
            // Shown in the item only; lastError keeps what it had.
            item.state = BatchItem::State::failed(text::localized("Titre vide."));
            batch->setItemAt(position, std::move(item));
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
        batch->setItemAt(position, std::move(item));
    }
    batch->setRenaming(false);
}

QCoro::Task<> BatchOperations::undoEach(std::shared_ptr<Batch> batch)
{
    const QPointer<BatchOperations> self(this);
    std::optional<StoreAccess::Records<RenameRecord>> records = parts_.store.fetchRecordsInBatch(batch->id());
    if (!records) {
        // Nothing to take back can be found: the user is told why, and the items are proposed
        // again all the same.
        parts_.lastError.report(
            text::localizedWith("Annulation impossible : %1", { parts_.store.lastReadFailure() }));
        records.emplace();
    }
    // Newest first; a refused undo reports itself and the others go on, also after the batch
    // was closed, so that none of it stays half taken back.
    bool first = true;
    for (const auto& record : *records) {
        if (record->status() != RenameRecord::Status::done)
            continue;
        if (!std::exchange(first, false)) {
            co_await nextTurn();
            if (!self)
                co_return;
        }
        QCoro::Task<> undoing = parts_.journal.undo(record);
        co_await std::move(undoing);
        if (!self)
            co_return;
    }
    batch->proposeRenamedAgain();
    batch->setRenaming(false);
}

} // namespace lumaro

#include "model/RenameJournal.h"

#include "files/RenameError.h"
#include "files/UndoService.h"
#include "text/Localization.h"

namespace lumaro {

QCoro::Task<> RenameJournal::undo(std::shared_ptr<RenameRecord> record)
{
    if (record->status() != RenameRecord::Status::done)
        co_return;
    const Lifetime::Watch watch = lifetime_.watch();
    const UndoService service { files_ };
    std::optional<std::optional<std::filesystem::path>> undone;
    try {
        QCoro::Task<std::optional<std::optional<std::filesystem::path>>> undoing = folders_.withFolderScope(
            record->folderPath(), [record, service]() -> std::optional<std::filesystem::path> {
                // The record may have been settled by another undo while the folder was found.
                if (record->status() != RenameRecord::Status::done || record->isDeleted())
                    return std::nullopt;
                return service.undo(record->url(), record->originalName(), record->identity());
            });
        undone = co_await std::move(undoing);
    } catch (const RenameError& error) {
        if (watch.alive())
            lastError_.report(text::localizedWith("Annulation impossible : %1", { error.description() }));
        co_return;
    }
    // Nothing ran: the coordinator went away, or there was nothing left to undo.
    if (!watch.alive() || !undone || !*undone)
        co_return;
    // newName keeps the name that was taken back: the history shows what was undone.
    record->setStatus(RenameRecord::Status::undone);
    store_.save();
}

QCoro::Task<> RenameJournal::undo(Uuid recordID)
{
    const std::optional<StoreAccess::Records<RenameRecord>> records = store_.fetchRecordsWithID(recordID);
    if (!records) {
        // The user asked and nothing happens: say why, with what the store said.
        lastError_.report(text::localizedWith("Annulation impossible : %1", { store_.lastReadFailure() }));
        co_return;
    }
    if (records->empty())
        co_return;
    QCoro::Task<> undoing = undo(records->front());
    co_await std::move(undoing);
}

void RenameJournal::startUndo(RenameRecord& record)
{
    // The view's record is one of the context's objects: the context gives it back shared.
    const std::optional<StoreAccess::Records<RenameRecord>> records = store_.fetchRecordsWithID(record.id());
    if (!records) {
        lastError_.report(text::localizedWith("Annulation impossible : %1", { store_.lastReadFailure() }));
        return;
    }
    for (const auto& found : *records)
        if (found.get() == &record)
            return keep(undo(found));
}

void RenameJournal::startUndo(const Uuid& recordID) { keep(undo(recordID)); }

void RenameJournal::keep(QCoro::Task<> task)
{
    undos_.remove_if([](const QCoro::Task<>& held) { return held.isReady(); });
    if (!task.isReady())
        undos_.push_back(std::move(task));
}

} // namespace lumaro

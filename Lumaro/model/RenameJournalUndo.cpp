#include "model/RenameJournal.h"

#include "files/RenameError.h"
#include "files/UndoService.h"
#include "store/StoreError.h"
#include "text/Localization.h"

namespace lumaro {

void RenameJournal::undo(RenameRecord& record)
{
    if (record.status() != RenameRecord::Status::done)
        return;
    const UndoService service { files_ };
    try {
        folders_.withFolderScope(record.folderPath(),
            [&] { return service.undo(record.url(), record.originalName(), record.identity()); });
    } catch (const RenameError& error) {
        lastError_.report(text::localized("Annulation impossible : ") + error.description());
        return;
    }
    // newName keeps the name that was taken back: the history shows what was undone.
    record.setStatus(RenameRecord::Status::undone);
    store_.save();
}

void RenameJournal::undo(const Uuid& recordID)
{
    std::vector<std::shared_ptr<RenameRecord>> records;
    try {
        records = store_.context().fetchRecordsWithID(recordID);
    } catch (const StoreError&) {
        return;
    }
    if (!records.empty())
        undo(*records.front());
}

} // namespace lumaro

/*
 * Takes back a rename recorded in the history. The original name is restored first; the record is
 * marked undone and saved only when that succeeds. The overload taking an id looks the record up
 * and passes it on.
 */
#include "model/AppModel.h"

#include "files/RenameError.h"
#include "files/UndoService.h"
#include "store/StoreError.h"
#include "text/Localization.h"

namespace lumaro {

void AppModel::undo(RenameRecord& record)
{
    if (record.status() != RenameRecord::Status::done)
        return;
    const UndoService service { fileOperations_ };
    try {
        withFolderScope(record.folderPath(),
            [&] { return service.undo(record.url(), record.originalName(), record.identity()); });
    } catch (const RenameError& error) {
        // The record stays done, so the undo can be tried again.
        setLastError(text::localized("Annulation impossible : ") + error.description());
        return;
    }
    // newName keeps the name that was taken back: the history shows what was undone.
    record.setStatus(RenameRecord::Status::undone);
    save();
}

void AppModel::undo(const Uuid& recordID)
{
    std::vector<std::shared_ptr<RenameRecord>> records;
    try {
        records = context_.fetchRecordsWithID(recordID);
    } catch (const StoreError&) {
        return;
    }
    // An id without a record changes nothing.
    if (!records.empty())
        undo(*records.front());
}

} // namespace lumaro

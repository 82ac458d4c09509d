/*
 * Carries out a rename in steps that a later start can pick up: save a pending record, rename the
 * file, settle the record, save again. An error from the rename leaves a failed record through
 * settleCommitFailure, or no record when the name was already right. Each commit works with its
 * own Renamer, made by commitRenamer.
 */
#include "model/RenameJournal.h"

#include "files/FileNameParts.h"
#include "files/RenameError.h"
#include "model/CommitFaultHook.h"
#include "text/Localization.h"

namespace lumaro {

RenameJournal::RenameJournal(StoreAccess& store, FolderAccess& folders, LastError& lastError)
    : store_(store)
    , folders_(folders)
    , lastError_(lastError)
{
}

Renamer RenameJournal::commitRenamer() const
{
    // renamer_ is const and holds the limits; the copy adds the file operations set at this
    // moment, so a call to setFileOperations() counts from the next commit on.
    Renamer renamer = renamer_;
    renamer.files = files_;
    return renamer;
}

RenameJournal::CommitOutcome RenameJournal::commitRename(const Proposal& proposal, const std::string& baseName,
    bool automatic, std::optional<Uuid> batchID)
{
    const Renamer renamer = commitRenamer();
    const std::string currentName = FileNameParts::name(proposal.url);
    // newName is only the planned name here. If it is taken, the rename settles on a numbered one,
    // and the record learns it from result.to below.
    const auto record = RenameRecord::create(RenameRecord::Commit {
        .folderPath = proposal.url.parent_path().string(),
        .originalName = currentName,
        .newName = renamer.policy.fileName(baseName, FileNameParts::extension(proposal.url)),
        .identity = proposal.identity,
        .source = proposal.source,
        .confidence = proposal.confidence,
        .automatic = automatic,
        .batchID = std::move(batchID),
    });

    // The record reaches the disk before the file is touched: a crash from here on leaves
    // a pending record that the next start settles. Without it, a rename would be one that
    // no history knows and no undo reaches, so nothing is renamed; the save has shown why.
    store_.context().insert(record);
    if (!store_.save()) {
        store_.context().discardInsert(record);
        return CommitOutcome::failed();
    }
    reachCommitStep(CommitStep::afterPendingSave);

    RenameResult result;
    try {
        result = renamer.rename(proposal.url, baseName, proposal.identity, Renamer::Marking::markRenamed);
    } catch (const RenameError& error) {
        if (error.errorCase() == RenameError::Case::unchanged) {
            // The record was already saved as pending, so its removal needs a save as well;
            // otherwise the next start would find it and try to settle it.
            store_.context().remove(record);
            store_.save();
            return CommitOutcome::unchanged();
        }
        settleCommitFailure(*record, currentName, error.description());
        return CommitOutcome::failed();
    } catch (const std::exception& error) {
        settleCommitFailure(*record, currentName, error.what());
        return CommitOutcome::failed();
    }
    reachCommitStep(CommitStep::afterRename);

    record->setNewName(FileNameParts::name(result.to));
    record->setStatus(RenameRecord::Status::done);
    // Kept in memory for this run and keyed by identity, so isUnmarked() still recognises the file
    // under another name.
    if (!result.marked)
        unmarked_.insert(result.identity);
    store_.save();
    reachCommitStep(CommitStep::afterFinalSave);
    return CommitOutcome::committed(record);
}

void RenameJournal::settleCommitFailure(RenameRecord& record, const std::string& currentName,
    const std::string& description)
{
    // The record goes back to the name the file had, so the history does not show a planned name
    // as if it had been given.
    record.setNewName(currentName);
    record.setStatus(RenameRecord::Status::failed);
    record.setErrorMessage(description);
    lastError_.report(text::localizedWith("« %1 » : %2", { currentName, description }));
    store_.save();
}

} // namespace lumaro

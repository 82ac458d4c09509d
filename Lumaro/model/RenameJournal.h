// Commit, undo and recovery of renames: the history never loses a rename. A record is saved
// "pending" before the file is touched, then settled by what the rename did; the next start
// settles what a crash left. It also remembers the files renamed in this run whose processed
// marker could not be written, so the road of a new file does not take them up again.
#pragma once

#include "files/FileIdentity.h"
#include "files/Proposal.h"
#include "files/Renamer.h"
#include "model/FolderAccess.h"
#include "model/LastError.h"
#include "model/Lifetime.h"
#include "model/StoreAccess.h"
#include "platform/FileOperations.h"
#include "platform/Uuid.h"

#include <qcorotask.h>

#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace lumaro {

class RenameJournal {
public:
    // What a commit did: the file renamed (with its settled record), its name already the
    // one asked for (no record kept), or a failure (the text is in lastError).
    struct CommitOutcome {
        enum class Kind { committed, unchanged, failed };
        Kind kind = Kind::failed;
        std::shared_ptr<RenameRecord> record; // only when committed: status done, the name it now bears

        [[nodiscard]] static CommitOutcome committed(std::shared_ptr<RenameRecord> record)
        {
            return { Kind::committed, std::move(record) };
        }
        [[nodiscard]] static CommitOutcome unchanged() { return { Kind::unchanged, nullptr }; }
        [[nodiscard]] static CommitOutcome failed() { return { Kind::failed, nullptr }; }
    };

    RenameJournal(StoreAccess& store, FolderAccess& folders, LastError& lastError);

    // 60 characters per title, 255 bytes per file name, 99 attempts.
    [[nodiscard]] const Renamer& renamer() const { return renamer_; }

    // Gives the proposal's file the name made of baseName and its extension, numbered when
    // the name is taken. When the pending record cannot be saved the file is not touched and
    // the outcome is failed, so no rename ever happens that the history does not know.
    CommitOutcome commitRename(const Proposal& proposal, const std::string& baseName, bool automatic,
        std::optional<Uuid> batchID = std::nullopt);
    // Gives a done record's file its first name back, inside its folder's access once its
    // bookmark is resolved (off the main thread); a record that is not done then, or that went
    // meanwhile, is left alone. A refusal changes nothing stored and shows
    // "Annulation impossible : ".
    QCoro::Task<> undo(std::shared_ptr<RenameRecord> record);
    // The undo of the record with this id; nothing when no record has it. A history that
    // cannot be read is logged and shown as "Annulation impossible : " with the store's text.
    QCoro::Task<> undo(Uuid recordID);
    // The same undos, for a view or a notification that does not wait for them: the journal
    // holds each until it ends.
    void startUndo(RenameRecord& record);
    void startUndo(const Uuid& recordID);
    // Settles every record an interrupted run left pending: done under the name the file is
    // found with, else failed "Interrompu". A found file without a marker gets its "renamed"
    // marker. One save at the end, also when there was nothing to settle; a history that
    // cannot be read is logged and settles nothing.
    QCoro::Task<> recoverInterruptedRenames();
    // Where the file with this identity is: under the record's newName, else the first entry
    // of the record's folder that is it; nothing when none is (or the folder cannot be read).
    [[nodiscard]] std::optional<std::filesystem::path> locateFile(const RenameRecord& record,
        const FileIdentity& identity) const;

    // Renamed in this run, and its processed marker could not be written.
    [[nodiscard]] bool isUnmarked(const FileIdentity& identity) const { return unmarked_.contains(identity); }

    // The file-system calls of commits, undos and recovery: the system's unless a test gives
    // others (a volume without user attributes, say). They must outlive this.
    void setFileOperations(const FileOperations& files) { files_ = &files; }

private:
    [[nodiscard]] Renamer commitRenamer() const;
    void settleCommitFailure(RenameRecord& record, const std::string& currentName, const std::string& description);
    void settleInterrupted(RenameRecord& record);
    // Holds a task that nobody awaits until it ends.
    void keep(QCoro::Task<> task);

    StoreAccess& store_;
    FolderAccess& folders_;
    LastError& lastError_;
    const Renamer renamer_ { NamingPolicy { 60, 255 }, 99 };
    const FileOperations* files_ = &FileOperations::system();
    std::unordered_set<FileIdentity> unmarked_;
    // Undos that views started, each until it ends; one still running when the journal goes
    // ends by itself without touching the journal.
    std::list<QCoro::Task<>> undos_;
    Lifetime lifetime_;
};

} // namespace lumaro

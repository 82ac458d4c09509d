// The application's one coordinator, living on the Qt main thread. It holds what the windows
// show (the proposals waiting for the user, the file being read, the batch, the model's
// status, the one error text, the pause switch) and the services it drives: the store's main
// context, the settings, the renamer, the stabiliser and the notifier. Every observable field
// has its own change signal, and assigning the value a field already holds emits nothing.
//
// Nothing here is touched off the main thread; waits (the model's status, reading a file)
// run on the thread pool and are awaited by coroutines on the main thread.
#pragma once

#include "files/FileIdentity.h"
#include "files/FileStabilizer.h"
#include "files/Renamer.h"
#include "model/AppSettings.h"
#include "model/Batch.h"
#include "model/Notifier.h"
#include "model/PendingProposal.h"
#include "naming/FoundationNameGenerator.h"
#include "platform/FileOperations.h"
#include "platform/Uuid.h"
#include "platform/ModelServer.h"
#include "store/MainContext.h"

#include <QObject>
#include <QPointer>

#include <qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace lumaro {

class AppModel : public QObject {
    Q_OBJECT

public:
    using Availability = FoundationNameGenerator::Availability;

    // The store's main context and the notifier outlive the model; the settings are those of
    // the standard file unless given.
    AppModel(MainContext& context, Notifier& notifier, AppSettings settings = AppSettings(),
        QObject* parent = nullptr);
    ~AppModel() override;

    // Proposals for new files waiting for the user, oldest first.
    [[nodiscard]] const std::vector<PendingProposal>& pending() const { return pending_; }
    void setPending(std::vector<PendingProposal> value);
    // The file whose proposal is being made now.
    [[nodiscard]] const std::optional<std::string>& processingName() const { return processingName_; }
    void setProcessingName(std::optional<std::string> value);
    // The current analysis of a folder's existing files.
    [[nodiscard]] const std::shared_ptr<Batch>& batch() const { return batch_; }
    void setBatch(std::shared_ptr<Batch> value);
    // Whether the local model can be used, or the French reason why not.
    [[nodiscard]] const Availability& modelStatus() const { return modelStatus_; }
    // The one error text of the menu window, until the user clears it.
    [[nodiscard]] const std::optional<std::string>& lastError() const { return lastError_; }
    void setLastError(std::optional<std::string> value);
    // Watching paused by the user.
    [[nodiscard]] bool paused() const { return paused_; }

    [[nodiscard]] MainContext& context() { return context_; }
    [[nodiscard]] AppSettings& settings() { return settings_; }
    [[nodiscard]] Notifier& notifier() { return notifier_; }
    [[nodiscard]] const Renamer& renamer() const { return renamer_; }
    [[nodiscard]] const FileStabilizer& stabilizer() const { return stabilizer_; }

    // Saves the main context. A failure is logged and shown as "Journal non enregistré : "
    // followed by the store's text; the changes stay staged for the next save. Returns
    // whether the save reached the disk.
    bool save();
    // Every watched folder, oldest addedAt first; a failed fetch gives none.
    [[nodiscard]] std::vector<std::shared_ptr<WatchedFolder>> fetchFolders();

    // Asks the model server of the settings whether titles can come from it (off the main
    // thread, up to a couple of seconds), stores the answer in modelStatus and, when the model
    // is there, asks the server to load it.
    QCoro::Task<> refreshModelStatus();
    // The model server the settings name, made afresh so a changed setting applies at once.
    [[nodiscard]] std::shared_ptr<ModelServer> makeModelServer() const;

    // Where a watched folder's bookmark leads now. A stale bookmark is renewed and a moved
    // folder's path updated, and the record saved when it has unsaved changes. Nothing when
    // the bookmark cannot be resolved; the caller reports.
    [[nodiscard]] std::optional<std::filesystem::path> resolveBookmark(WatchedFolder& folder);
    // Runs operation inside the access of the first watched folder (oldest first) that holds
    // folderPath, and without any when none does or its bookmark does not resolve; the access
    // is ended afterwards, also when the operation throws, which passes on.
    template <class Operation>
    auto withFolderScope(const std::string& folderPath, Operation&& operation) -> decltype(operation());

    // Files being processed now or waiting as a pending proposal, and files renamed in this
    // run whose processed marker could not be written.
    std::unordered_set<FileIdentity> inFlight;
    std::unordered_set<FileIdentity> unmarked;

    // --- Commit, undo and recovery of renames -------------------------------------------
    // The history never loses a rename: the record is saved "pending" before the file is
    // touched, then settled by what the rename did; the next start settles what a crash left.
    // All of it runs on the main thread, with a few system calls each.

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

    // Gives the proposal's file the name made of baseName and its extension, numbered when
    // the name is taken. When the pending record cannot be saved the file is not touched and
    // the outcome is failed, so no rename ever happens that the history does not know.
    CommitOutcome commitRename(const Proposal& proposal, const std::string& baseName, bool automatic,
        std::optional<Uuid> batchID = std::nullopt);
    // Gives a done record's file its first name back, inside its folder's access; any other
    // status does nothing. A refusal changes nothing stored and shows "Annulation impossible : ".
    void undo(RenameRecord& record);
    // The undo of the record with this id; nothing when no record has it.
    void undo(const Uuid& recordID);
    // Settles every record an interrupted run left pending: done under the name the file is
    // found with, else failed "Interrompu". A found file without a marker gets its "renamed"
    // marker. One save at the end, also when there was nothing to settle.
    void recoverInterruptedRenames();
    // Where the file with this identity is: under the record's newName, else the first entry
    // of the record's folder that is it; nothing when none is (or the folder cannot be read).
    [[nodiscard]] std::optional<std::filesystem::path> locateFile(const RenameRecord& record,
        const FileIdentity& identity) const;
    // The file-system calls of commits, undos and recovery: the system's unless a test gives
    // others (a volume without user attributes, say). They must outlive the model.
    void setFileOperations(const FileOperations& files) { fileOperations_ = &files; }

private:
    [[nodiscard]] Renamer commitRenamer() const;
    void settleCommitFailure(RenameRecord& record, const std::string& currentName, const std::string& description);
    void settleInterrupted(RenameRecord& record);

    const FileOperations* fileOperations_ = &FileOperations::system();
    // --- end of commit, undo and recovery -------------------------------------------------

signals:
    void pendingChanged();
    void processingNameChanged();
    void batchChanged();
    void modelStatusChanged();
    void lastErrorChanged();
    void pausedChanged();

protected:
    void setModelStatus(Availability value);
    // Stores the switch without acting on it; the first value read at creation goes here.
    void storePaused(bool value);

private:
    // The folder whose access an operation on folderPath runs in, opened; nothing when none.
    [[nodiscard]] std::optional<std::filesystem::path> openFolderScope(const std::string& folderPath);
    static void closeFolderScope(const std::filesystem::path& folder);

    MainContext& context_;
    Notifier& notifier_;
    AppSettings settings_;
    const Renamer renamer_ { NamingPolicy { 60, 255 }, 99 };
    const FileStabilizer stabilizer_ {};

    std::vector<PendingProposal> pending_;
    std::optional<std::string> processingName_;
    std::shared_ptr<Batch> batch_;
    Availability modelStatus_ = Availability::available();
    std::optional<std::string> lastError_;
    bool paused_ = false;
};

template <class Operation>
auto AppModel::withFolderScope(const std::string& folderPath, Operation&& operation) -> decltype(operation())
{
    const std::optional<std::filesystem::path> scope = openFolderScope(folderPath);
    struct Closer {
        const std::optional<std::filesystem::path>& scope;
        ~Closer()
        {
            if (scope)
                closeFolderScope(*scope);
        }
    } closer { scope };
    return operation();
}

} // namespace lumaro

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

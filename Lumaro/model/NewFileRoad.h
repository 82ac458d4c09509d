// The road of a new file of a watched folder: the checks, the wait until the file has
// settled, the proposal, and then an automatic rename, a pending proposal with its
// notification, or the "skipped" marker. Every wait runs off the main thread and gives up on
// the worker's stop request; the coordinator's state is touched only on the main thread.
#pragma once

#include "files/FileIdentity.h"
#include "files/FileStabilizer.h"
#include "model/AppLogger.h"
#include "model/AppSettings.h"
#include "model/FileReading.h"
#include "model/Lifetime.h"
#include "model/Notifier.h"
#include "model/ObservedValue.h"
#include "model/PendingProposals.h"
#include "model/RenameJournal.h"
#include "model/WatchedFolders.h"

#include <qcorotask.h>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>

namespace lumaro {

class NewFileRoad {
public:
    // Everything given outlives this.
    struct Parts {
        const AppSettings& settings;
        WatchedFolders& folders;
        const FileReading& reading;
        RenameJournal& journal;
        PendingProposals& pending;
        Notifier& notifier;
        const AppLogger& logger;
        // The file whose proposal is being made now.
        ObservedValue<std::optional<std::string>>& processingName;
    };

    // Quiet period 2 s, poll interval 0.5 s, timeout 120 s in the application.
    NewFileRoad(Parts parts, FileStabilizer stabilizer);

    [[nodiscard]] const FileStabilizer& stabilizer() const { return stabilizer_; }
    // Whether the file is being read now, waits as a proposal or was renamed in this run
    // without a marker: a file in hand is not taken up again.
    [[nodiscard]] bool isInHand(const FileIdentity& identity) const;
    // Being read now, or waiting as a proposal; a batch leaves those to this road.
    [[nodiscard]] bool isInFlight(const FileIdentity& identity) const;

    // The road of one new file of a watched folder. Never fails.
    QCoro::Task<> process(std::filesystem::path url, Uuid folderID, std::stop_token stop);

private:
    // The road's steps after the pipeline answered.
    void settleOutcome(const PipelineOutcome& outcome, const std::filesystem::path& url, const FileIdentity& identity,
        const Uuid& folderID);
    // Commits a proposal of an automatic folder and tells of the rename when the user wants.
    void renameAutomatically(const Proposal& proposal);

    Parts parts_;
    const FileStabilizer stabilizer_;
    // Files whose job is under way.
    std::unordered_set<FileIdentity> reading_;
    Lifetime lifetime_;
};

} // namespace lumaro

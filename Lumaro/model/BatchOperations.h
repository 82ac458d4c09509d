// The batch of a folder's existing files: one at a time. The folder is listed and sorted at
// once, its candidates are read one job at a time through the same queue as new files, and
// nothing is renamed before the user applies the items, which commits them with the batch's
// id in their records so that the whole batch can be taken back.
#pragma once

#include "files/FileIdentity.h"
#include "model/AppLogger.h"
#include "model/AppSettings.h"
#include "model/Batch.h"
#include "model/FileReading.h"
#include "model/FolderAccess.h"
#include "model/Job.h"
#include "model/LastError.h"
#include "model/LifeGuard.h"
#include "model/ObservedValue.h"
#include "model/RenameJournal.h"
#include "model/StoreAccess.h"

#include <qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lumaro {

class BatchOperations : public ObservedValue<std::shared_ptr<Batch>> {
public:
    // Everything given outlives this.
    struct Parts {
        const AppSettings& settings;
        StoreAccess& store;
        FolderAccess& access;
        const FileReading& reading;
        RenameJournal& journal;
        LastError& lastError;
        const AppLogger& logger;
        // The file whose proposal is being made now.
        ObservedValue<std::optional<std::string>>& processingName;
        // Appends a job to the queue.
        std::function<void(Job)> enqueue;
        // Whether a new file's road has the file in hand; a batch leaves it alone.
        std::function<bool(const FileIdentity&)> isInFlight;
    };

    explicit BatchOperations(Parts parts);

    // Lists and sorts the folder and queues its candidates. Does nothing while a batch is shown,
    // even a finished one; a bookmark that no longer resolves only sets lastError.
    void analyseExisting(WatchedFolder& folder);
    // Queues these files for the batch, in order, and revives a stopped batch.
    void enqueue(const std::vector<std::filesystem::path>& urls, const std::shared_ptr<Batch>& batch, bool retry);
    // Queues the files left aside as well named (true) or, read again despite their marker,
    // those an earlier pass found no title for (false).
    void analyseAlso(bool wellNamed);
    // The road of an existing file of a batch: an item, the "skipped" marker when the pipeline
    // finds nothing, a count when it fails. Never fails.
    QCoro::Task<> process(std::filesystem::path url, std::shared_ptr<Batch> batch, bool retry, std::stop_token stop);
    // Jobs of the batch still queued are then only counted.
    void stop();
    // Stops the batch, ends the folder's access it opened and lets a new analysis start.
    void close();

    // The name applying the item would give, without collision number; nothing when its edited
    // title cleans to nothing.
    [[nodiscard]] std::optional<std::string> previewName(const Batch::Item& item) const;
    // Commits every selected proposed item, first to last, with the batch's id in its record;
    // one failure never stops the others.
    void apply();
    // Takes back the batch's done records, newest first, and proposes every renamed item again.
    void undo();

private:
    Parts parts_;
    LifeGuard life_;
};

} // namespace lumaro

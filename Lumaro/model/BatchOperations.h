// The batch of a folder's existing files: one at a time. The folder is listed and sorted off
// the main thread, its candidates are read one job at a time through the same queue as new
// files, and nothing is renamed before the user applies the items, which commits them with the
// batch's id in their records so that the whole batch can be taken back. Applying and taking
// back go file after file with a turn of the event loop between two, so the windows follow.
#pragma once

#include "files/FileIdentity.h"
#include "model/AppLogger.h"
#include "model/AppSettings.h"
#include "model/Batch.h"
#include "model/BatchListing.h"
#include "model/FileReading.h"
#include "model/FolderAccess.h"
#include "model/Job.h"
#include "model/LastError.h"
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

    // Resolves the folder's bookmark and lists and sorts the folder off the main thread, then
    // shows the batch with every count complete and queues its candidates. Does nothing while a
    // batch is shown, even a finished one, or while a folder is being listed for one; a
    // bookmark that no longer resolves only sets lastError.
    void analyseExisting(std::shared_ptr<WatchedFolder> folder);
    // A folder is being listed for a batch that is not shown yet.
    [[nodiscard]] bool isListing() const { return listingFolder_; }
    // Queues these files for the batch, in order, and revives a stopped batch.
    void enqueue(std::vector<std::filesystem::path> urls, const std::shared_ptr<Batch>& batch, bool retry);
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
    // one failure never stops the others. Closing the batch stops it before the next file.
    // Nothing while the batch is being applied or undone.
    void apply();
    // Takes back the batch's done records, newest first, one after the other (each waits for its
    // folder's bookmark, resolved off the main thread), then proposes every renamed item again.
    // Nothing while the batch is being applied or undone.
    void undo();

private:
    // Resolves the folder's bookmark, then lists the folder, both off the main thread.
    QCoro::Task<> list(std::shared_ptr<WatchedFolder> folder, bool genericOnly);
    void show(const std::shared_ptr<Batch>& batch, BatchListing listing);
    QCoro::Task<> applyEach(std::shared_ptr<Batch> batch);
    QCoro::Task<> undoEach(std::shared_ptr<Batch> batch);
    // Applying or undoing the batch, item after item.
    void run(
        const std::shared_ptr<Batch>& batch, QCoro::Task<> (BatchOperations::*each)(std::shared_ptr<Batch>));

    Parts parts_;
    // The listing of a folder for a batch not shown yet.
    std::optional<QCoro::Task<>> listing_;
    bool listingFolder_ = false;
    // The last application or undo of a batch.
    std::optional<QCoro::Task<>> renaming_;
};

} // namespace lumaro

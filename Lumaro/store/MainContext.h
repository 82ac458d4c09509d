// The store's one context, used on the main thread only. It holds one object per stored row
// (so two fetches of a record give the same object), stages insertions and deletions, and
// writes every staged change in one transaction on save(). Fetches see staged insertions and
// unsaved field values, and leave out staged deletions.
//
// Errors: save() and the fetches throw StoreError, whose description is French; the
// application shows it after "Base de données : ". A failed save changes nothing in memory:
// every change stays staged and the next save writes it.
#pragma once

#include "platform/Uuid.h"
#include "store/RenameRecord.h"
#include "store/SavedChanges.h"
#include "store/WatchedFolder.h"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace lumaro {

class MainContext : public QObject {
    Q_OBJECT

public:
    // Opens the store's database (see Store); throws StoreError.
    explicit MainContext(const std::filesystem::path& databaseFile);
    ~MainContext() override;

    // Stages a new record; a record staged for deletion is kept instead. Inserting a record
    // already in the context does nothing.
    void insert(const std::shared_ptr<RenameRecord>& record);
    void insert(const std::shared_ptr<WatchedFolder>& record);
    // Stages the deletion of a saved record; a staged insertion is simply dropped. The object
    // stays valid for whoever holds it.
    void remove(const std::shared_ptr<RenameRecord>& record);
    void remove(const std::shared_ptr<WatchedFolder>& record);
    // Drops a staged insertion that a failed save left behind, so that a later save does not
    // write it; false when the record was not a staged insertion (nothing changes then).
    bool discardInsert(const std::shared_ptr<RenameRecord>& record);
    bool discardInsert(const std::shared_ptr<WatchedFolder>& record);

    // Writes every staged insertion, deletion and field change in one transaction; the change
    // flags clear only after COMMIT, and `saved` then tells what was written. Nothing to
    // write: nothing happens. Its cost is what changed, not the number of records held.
    // Throws StoreError.
    void save();
    // Whether any record has unsaved changes.
    [[nodiscard]] bool hasChanges() const;

    // Every folder, oldest addedAt first.
    [[nodiscard]] std::vector<std::shared_ptr<WatchedFolder>> fetchFolders();
    // Every record, newest date first.
    [[nodiscard]] std::vector<std::shared_ptr<RenameRecord>> fetchRecords();
    // The records whose statusRaw is exactly `statusRaw`, in no particular order.
    [[nodiscard]] std::vector<std::shared_ptr<RenameRecord>> fetchRecords(std::string_view statusRaw);
    // The records whose id is `id`, in no particular order; found through an index.
    [[nodiscard]] std::vector<std::shared_ptr<RenameRecord>> fetchRecordsWithID(const Uuid& id);
    // The records of one batch, newest date first; found through an index.
    [[nodiscard]] std::vector<std::shared_ptr<RenameRecord>> fetchRecordsInBatch(const Uuid& batchID);

    // How long a save waits for a database that another connection is writing (2 s unless set).
    void setBusyTimeout(std::chrono::milliseconds timeout);

signals:
    // A save committed these changes; a failed save reports nothing.
    void saved(const lumaro::SavedChanges& changes);
    // A stored field of a saved record took a new value that no save has written yet.
    void recordWritten(const lumaro::StoredRecord& record);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace lumaro

/*
 * Holds the database and one record set per type, and passes each call to the set of its type.
 * Inserts and removals reach only the sets; save writes both in one transaction, then marks them
 * saved and announces the changes. Fetches describe their condition and order in a query and turn
 * SQLite's errors into StoreError. Writes reported by the sets leave as recordWritten, which lets
 * live lists update single rows between saves.
 */
#include "store/MainContext.h"

#include "store/RecordSet.h"
#include "store/StoreDatabase.h"
#include "store/StoreError.h"

#include <SQLiteCpp/Transaction.h>

namespace lumaro {

struct MainContext::State {
    State(const std::filesystem::path& file, const std::function<void(const StoredRecord&)>& onWrite)
        : database(file)
        , records(onWrite)
        , folders(onWrite)
    {
    }

    // Declared first, so it is opened before the sets are built and closed after they are gone.
    StoreDatabase database;
    RecordSet<RenameRecord> records;
    RecordSet<WatchedFolder> folders;
};

namespace {

bool newestFirst(const RenameRecord& a, const RenameRecord& b)
{
    return a.date() > b.date();
}

template <class T>
std::vector<std::shared_ptr<T>> fetch(RecordSet<T>& set, StoreDatabase& database, const typename RecordSet<T>::Query& query)
{
    // Callers such as LiveQuery's reload catch only StoreError, so an SQLite exception must not
    // pass through as it is.
    try {
        return set.fetch(database.connection(), query);
    } catch (const SQLite::Exception& error) {
        throw StoreError("La lecture a échoué : " + describe(error));
    }
}

// The condition is given twice, as SQL with one placeholder and as a test on the object, and both
// must select the same records. The value is captured by copy because the query outlives this
// call. Without newest, the order function is empty and no order is asked for.
RecordSet<RenameRecord>::Query recordsWhere(std::string where, const std::string& value, bool newest,
    std::function<bool(const RenameRecord&)> matches)
{
    return { std::move(where), [value](SQLite::Statement& s) { s.bind(1, value); }, std::move(matches),
        newest ? newestFirst : std::function<bool(const RenameRecord&, const RenameRecord&)>() };
}

} // namespace

MainContext::MainContext(const std::filesystem::path& databaseFile)
    : state_(std::make_unique<State>(databaseFile, [this](const StoredRecord& record) { emit recordWritten(record); }))
{
}

// Defaulted here, where State is complete, because the unique pointer has to delete it.
MainContext::~MainContext() = default;

// The argument's type picks the set. No connection is passed, so the database stays untouched
// until save.
void MainContext::insert(const std::shared_ptr<RenameRecord>& record) { state_->records.insert(record); }
void MainContext::insert(const std::shared_ptr<WatchedFolder>& record) { state_->folders.insert(record); }
void MainContext::remove(const std::shared_ptr<RenameRecord>& record) { state_->records.remove(record); }
void MainContext::remove(const std::shared_ptr<WatchedFolder>& record) { state_->folders.remove(record); }

bool MainContext::discardInsert(const std::shared_ptr<RenameRecord>& record)
{
    return state_->records.discardInsert(record);
}

bool MainContext::discardInsert(const std::shared_ptr<WatchedFolder>& record)
{
    return state_->folders.discardInsert(record);
}

void MainContext::save()
{
    // With nothing staged there is no transaction and no saved signal.
    if (!hasChanges())
        return;
    SQLite::Database& connection = state_->database.connection();
    RecordSet<RenameRecord>::Written records;
    RecordSet<WatchedFolder>::Written folders;
    try {
        // Immediate takes the write lock at the start, so another writer holding it makes the save
        // fail before any record is written. One transaction covers both types: if the folders
        // fail, the records just written are rolled back too.
        SQLite::Transaction transaction(connection, SQLite::TransactionBehavior::IMMEDIATE);
        records = state_->records.write(connection);
        folders = state_->folders.write(connection);
        transaction.commit();
    } catch (const SQLite::Exception& error) {
        // The transaction rolled back and nothing in memory moved: every change stays staged.
        throw StoreError("L'enregistrement a échoué : " + describe(error));
    }
    // Only after the commit may the sets count their changes as saved. The signal comes last, so a
    // slot that fetches again, as a stale live list does, meets sets already marked.
    const SavedChanges changes { state_->records.markSaved(records), state_->folders.markSaved(folders) };
    emit saved(changes);
}

bool MainContext::hasChanges() const
{
    return state_->records.hasChanges() || state_->folders.hasChanges();
}

std::vector<std::shared_ptr<WatchedFolder>> MainContext::fetchFolders()
{
    // The empty condition and binding select every row, and the test accepts every object to
    // match.
    const RecordSet<WatchedFolder>::Query all { {}, {}, [](const WatchedFolder&) { return true; },
        [](const WatchedFolder& a, const WatchedFolder& b) { return a.addedAt() < b.addedAt(); } };
    return fetch(state_->folders, state_->database, all);
}

std::vector<std::shared_ptr<RenameRecord>> MainContext::fetchRecords()
{
    const RecordSet<RenameRecord>::Query all { {}, {}, [](const RenameRecord&) { return true; }, newestFirst };
    return fetch(state_->records, state_->database, all);
}

std::vector<std::shared_ptr<RenameRecord>> MainContext::fetchRecords(std::string_view statusRaw)
{
    // The query's functions keep their own string, so they do not depend on the memory behind the
    // view.
    const std::string value(statusRaw);
    return fetch(state_->records, state_->database, recordsWhere("statusRaw = ?", value, false,
        [value](const RenameRecord& r) { return r.statusRaw() == value; }));
}

std::vector<std::shared_ptr<RenameRecord>> MainContext::fetchRecordsWithID(const Uuid& id)
{
    return fetch(state_->records, state_->database, recordsWhere("id = ?", id.string(), false,
        [id](const RenameRecord& r) { return r.id() == id; }));
}

std::vector<std::shared_ptr<RenameRecord>> MainContext::fetchRecordsInBatch(const Uuid& batchID)
{
    // Unlike the fetches by status and by id, this one asks for the newest records first.
    return fetch(state_->records, state_->database, recordsWhere("batchID = ?", batchID.string(), true,
        [batchID](const RenameRecord& r) { return r.batchID() == batchID; }));
}

void MainContext::setBusyTimeout(std::chrono::milliseconds timeout)
{
    // Sets how long this connection waits for a lock held by another, the one save takes included;
    // at zero it fails at once. The background copy's connection has its own timeout.
    state_->database.connection().setBusyTimeout(static_cast<int>(timeout.count()));
}

} // namespace lumaro

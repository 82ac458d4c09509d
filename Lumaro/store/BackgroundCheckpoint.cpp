/*
 * SQLite reports the log's length in pages after a commit, and that number decides whether nothing
 * happens, the commit copies the log itself, or a thread with its own connection does. The thread
 * and the commits share one atomic count of copied pages, and a future tells whether a copy is
 * under way.
 */
#include "store/BackgroundCheckpoint.h"

#include "platform/SystemLog.h"

#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <system_error>

namespace lumaro {

namespace {

    constexpr int busyTimeoutMs = 2000;

    void reportPostponed(const std::string& reason)
    {
        const std::string message = "copie du journal de la base de données reportée : " + reason;
        static_cast<void>(SystemLog::sendToJournal(SystemLog::Priority::info, message));
    }

    void copyLogIntoDatabase(const std::filesystem::path& file, std::atomic<int>& copied)
    {
        // Nothing reads the future's result, so an exception leaving here would vanish without a
        // journal entry.
        try {
            SQLite::Database connection(file.string(), SQLite::OPEN_READWRITE, busyTimeoutMs);
            // The database file is synced after the copy, as the store's commits are.
            connection.exec("PRAGMA synchronous=FULL");
            int pages = 0;
            int done = 0;
            // A passive copy waits for no reader or writer, so it can succeed with pages left
            // over. The done count includes earlier copies of the same log, so it compares
            // directly with the length a commit reports.
            const int status = sqlite3_wal_checkpoint_v2(
                connection.getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &pages, &done);
            if (status != SQLITE_OK)
                reportPostponed(sqlite3_errstr(status));
            else
                copied.store(done);
        } catch (const std::exception& error) {
            reportPostponed(error.what());
        }
    }

} // namespace

BackgroundCheckpoint::BackgroundCheckpoint(SQLite::Database& connection, std::filesystem::path file)
    : connection_(connection)
    , file_(std::move(file))
{
    sqlite3_wal_hook(connection_.getHandle(), &BackgroundCheckpoint::committed, this);
}

BackgroundCheckpoint::~BackgroundCheckpoint()
{
    // The hook goes first, so no commit can start another copy after the wait.
    sqlite3_wal_hook(connection_.getHandle(), nullptr, nullptr);
    wait();
}

void BackgroundCheckpoint::wait()
{
    if (running_.valid())
        running_.wait();
}

bool BackgroundCheckpoint::copying()
{
    return running_.valid() && running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

int BackgroundCheckpoint::committed(void* self, sqlite3* connection, const char* database, int pages)
{
    static_cast<BackgroundCheckpoint*>(self)->logGrew(connection, database, pages);
    // Any other value would surface as an error from a commit that has already happened.
    return SQLITE_OK;
}

void BackgroundCheckpoint::logGrew(sqlite3* connection, const char* database, int pages)
{
    if (pages < copied_.load())
        copied_.store(0); // the log started again from its beginning
    if (pages < pagesBeforeCheckpoint || (copying() && pages < pagesBeforeCopyInCommit))
        return;
    // With 1000 pages copied and the log at 1030, 30 are left and this commit copies them; with
    // none copied, 1000 are left and the thread takes them.
    if (pages >= pagesBeforeCopyInCommit || pages - copied_.load() <= pagesCopiedInCommit) {
        int done = 0;
        if (sqlite3_wal_checkpoint_v2(connection, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, &done) == SQLITE_OK)
            copied_.store(done);
        return;
    }
    try {
        // No copy is running here, so replacing the old future does not block on one.
        running_ = std::async(std::launch::async, copyLogIntoDatabase, file_, std::ref(copied_));
    } catch (const std::system_error& error) {
        // No thread to be had: the commits past the higher bound copy the log themselves.
        reportPostponed(error.what());
    }
}

} // namespace lumaro

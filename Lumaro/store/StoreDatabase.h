// The store's SQLite connection, opened for one process only: an exclusive flock on a lock
// file beside the database is taken first and held until the connection closes, so a second
// instance on the same store fails to open instead of settling the first one's records.
// Only the store's own sources include this header.
#pragma once

#include "platform/OwnedDescriptor.h"
#include "store/BackgroundCheckpoint.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <filesystem>
#include <memory>
#include <string>

namespace lumaro {

class StoreDatabase {
public:
    // Creates missing folders with mode 0700, takes the lock, opens or creates the database in
    // WAL mode with synchronous=FULL, creates the tables when missing and checks their columns.
    // The log is copied back into the database off the committing thread. Throws StoreError.
    explicit StoreDatabase(const std::filesystem::path& file);
    ~StoreDatabase();
    StoreDatabase(const StoreDatabase&) = delete;
    StoreDatabase& operator=(const StoreDatabase&) = delete;

    [[nodiscard]] SQLite::Database& connection() { return *connection_; }

private:
    OwnedDescriptor lock_;
    std::unique_ptr<SQLite::Database> connection_;
    // Goes before the connection closes.
    std::unique_ptr<BackgroundCheckpoint> checkpoint_;
};

// A French description of what SQLite reported, for the texts of StoreError.
[[nodiscard]] std::string describe(const SQLite::Exception& error);

} // namespace lumaro

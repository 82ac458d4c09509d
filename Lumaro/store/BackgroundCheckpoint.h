// Copies the write-ahead log back into the database on a thread of its own, once the log has
// grown past a threshold. Left to itself, SQLite does it inside the commit that crosses the
// threshold, on the interface thread, where copying a thousand pages and syncing the database
// makes that one commit take tens of milliseconds. The copy is passive: commits go on
// meanwhile. The log starts again from its beginning only once every page in it has been
// copied, so the few pages committed during a copy are copied by the next commit itself,
// which costs little; and should the copies fall behind a writer that never pauses, the
// commit past a higher bound copies what is left, as SQLite would, so the log stays bounded.
// A copy that fails loses nothing (the log keeps every commit) and is tried again.
#pragma once

#include <SQLiteCpp/Database.h>

#include <atomic>
#include <filesystem>
#include <future>

struct sqlite3;

namespace lumaro {

class BackgroundCheckpoint {
public:
    static constexpr int pagesBeforeCheckpoint = 1000;
    static constexpr int pagesBeforeCopyInCommit = 4 * pagesBeforeCheckpoint;
    // Pages left by a copy that the commit copies itself.
    static constexpr int pagesCopiedInCommit = 64;

    // Takes over the connection's log hook, which also ends SQLite's own checkpoints in the
    // commit.
    BackgroundCheckpoint(SQLite::Database& connection, std::filesystem::path file);
    // Gives the hook back and waits for a copy under way, so none outlives the connection.
    ~BackgroundCheckpoint();
    BackgroundCheckpoint(const BackgroundCheckpoint&) = delete;
    BackgroundCheckpoint& operator=(const BackgroundCheckpoint&) = delete;

private:
    static int committed(void* self, sqlite3* connection, const char* database, int pages);
    void logGrew(sqlite3* connection, const char* database, int pages);
    [[nodiscard]] bool copying();
    void wait();

    SQLite::Database& connection_;
    std::filesystem::path file_;
    // The pages of the log already in the database, as the last copy left them.
    std::atomic<int> copied_ = 0;
    std::future<void> running_;
};

} // namespace lumaro

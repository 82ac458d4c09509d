/*
 * Opens the SQLite file behind the store and keeps it for one instance. Construction goes through
 * folders, lock, connection, tables and checkpoint, each step relying on the one before;
 * destruction releases the last three holdings in reverse. SQLite exceptions raised while opening
 * become a StoreError worded by describe, whereas folder and lock failures throw StoreError
 * directly.
 */
#include "store/StoreDatabase.h"

#include "store/RecordTables.h"
#include "store/StoreError.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro {

namespace {

// SQLite retries for up to two seconds on a locked database before it reports SQLITE_BUSY.
constexpr int defaultBusyTimeoutMs = 2000;

std::string quoted(const std::filesystem::path& path)
{
    return "« " + path.string() + " »";
}

// Every missing folder on the way is made private: the history names the user's files.
void makeFolders(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        // For "/a/b" this tries "/", "/a" and "/a/b" in turn. EEXIST lets existing folders through
        // with the mode they have.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw StoreError("Impossible de créer le dossier " + quoted(partial) + " : " + std::strerror(errno));
    }
}

OwnedDescriptor takeLock(const std::filesystem::path& database)
{
    std::filesystem::path lockFile = database;
    // Appends to the file name, where /= would add a path component: lumaro.sqlite gives
    // lumaro.sqlite.lock.
    lockFile += ".lock";
    OwnedDescriptor descriptor(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!descriptor.valid())
        throw StoreError("Impossible d'ouvrir le verrou " + quoted(lockFile) + " : " + std::strerror(errno));
    // LOCK_NB fails at once instead of waiting for the other instance. The lock belongs to this
    // opening of the file, so a second Store in the same process is refused too.
    if (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
        // Copied before the message is built, as later calls may overwrite errno.
        const int error = errno;
        if (error == EWOULDBLOCK)
            throw StoreError("La base de données " + quoted(database) + " est déjà utilisée par une autre instance de Lumaro.");
        throw StoreError("Impossible de verrouiller " + quoted(lockFile) + " : " + std::strerror(error));
    }
    return descriptor;
}

void prepare(SQLite::Database& connection)
{
    // WAL mode stays with the database file, but the two settings after it last only as long as
    // the connection, so they are set on each opening.
    connection.exec("PRAGMA journal_mode=WAL");
    connection.exec("PRAGMA synchronous=FULL");
    connection.exec("PRAGMA foreign_keys=OFF");
    prepareTable(connection, RecordTable<RenameRecord>::name, RecordTable<RenameRecord>::columns());
    prepareTable(connection, RecordTable<WatchedFolder>::name, RecordTable<WatchedFolder>::columns());
    prepareLookups(connection, RecordTable<RenameRecord>::name, RecordTable<RenameRecord>::lookups());
    prepareLookups(connection, RecordTable<WatchedFolder>::name, RecordTable<WatchedFolder>::lookups());
}

} // namespace

StoreDatabase::StoreDatabase(const std::filesystem::path& file)
{
    if (file.has_parent_path())
        makeFolders(file.parent_path());
    lock_ = takeLock(file);
    try {
        connection_ = std::make_unique<SQLite::Database>(file.string(),
            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, defaultBusyTimeoutMs);
        prepare(*connection_);
        checkpoint_ = std::make_unique<BackgroundCheckpoint>(*connection_, file);
    } catch (const SQLite::Exception& error) {
        // The destructor does not run when the constructor throws. The members still go in reverse
        // order of declaration, so the lock is released last here too.
        connection_.reset();
        throw StoreError("Impossible d'ouvrir " + quoted(file) + " : " + describe(error));
    }
}

StoreDatabase::~StoreDatabase()
{
    // The connection closes before the lock goes, so no other instance opens a store that
    // this one still writes.
    checkpoint_.reset();
    connection_.reset();
    lock_.reset();
}

std::string describe(const SQLite::Exception& error)
{
    switch (error.getErrorCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "la base de données est occupée par un autre programme.";
    case SQLITE_FULL:
        return "le disque est plein.";
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return "la base de données n'est pas accessible en écriture.";
    case SQLITE_CANTOPEN:
        return "le fichier ne peut pas être ouvert.";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "le fichier n'est pas une base de données valide.";
    case SQLITE_IOERR:
        return "erreur de lecture ou d'écriture sur le disque.";
    default:
        // Codes without a text above show SQLite's own message.
        return error.what();
    }
}

} // namespace lumaro

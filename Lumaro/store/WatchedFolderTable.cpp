/*
 * Maps a watched folder to one table row and back, with the bookmark as a BLOB. The column list,
 * bind and read share one order of six fields, bind counting from 1 and read from `first`.
 */
#include "store/RecordTables.h"

namespace lumaro {

const std::vector<TableColumn>& RecordTable<WatchedFolder>::columns()
{
    static const std::vector<TableColumn> list {
        { "id", "TEXT", true },
        { "path", "TEXT", true },
        { "bookmark", "BLOB", true },
        { "addedAt", "REAL", true },
        { "enabled", "INTEGER", true },
        { "automatic", "INTEGER", true },
    };
    return list;
}

const std::vector<const char*>& RecordTable<WatchedFolder>::lookups()
{
    // Folders are always fetched all together.
    static const std::vector<const char*> none;
    return none;
}

void RecordTable<WatchedFolder>::bind(SQLite::Statement& statement, const WatchedFolder::Fields& fields)
{
    // An empty bookmark is still a (zero-length) BLOB: SQLite binds a null pointer as NULL.
    static const std::uint8_t none = 0;
    column::bindUuid(statement, 1, fields.id);
    statement.bind(2, fields.path);
    // For an empty bookmark the length is 0, so the byte behind the pointer is not stored.
    statement.bind(3, fields.bookmark.empty() ? &none : fields.bookmark.data(), static_cast<int>(fields.bookmark.size()));
    column::bindDate(statement, 4, fields.addedAt);
    column::bindBool(statement, 5, fields.enabled);
    column::bindBool(statement, 6, fields.automatic);
}

// With first = 1, id is read from column 1 and automatic from column 6.
WatchedFolder::Fields RecordTable<WatchedFolder>::read(SQLite::Statement& statement, int first)
{
    WatchedFolder::Fields fields;
    fields.id = column::requiredUuid(statement, first, name);
    fields.path = statement.getColumn(first + 1).getString();
    const SQLite::Column bookmark = statement.getColumn(first + 2);
    // SQLite gives a null pointer for a zero-length BLOB, so an empty bookmark comes back as the
    // empty vector that Fields starts with. The size is asked for after the pointer, since
    // fetching the blob may convert the value.
    const auto* bytes = static_cast<const std::uint8_t*>(bookmark.getBlob());
    if (bytes != nullptr)
        fields.bookmark.assign(bytes, bytes + bookmark.getBytes());
    fields.addedAt = column::readDate(statement, first + 3);
    fields.enabled = column::readBool(statement, first + 4);
    fields.automatic = column::readBool(statement, first + 5);
    return fields;
}

} // namespace lumaro

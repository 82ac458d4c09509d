/*
 * Maps a rename record to one table row and back. The column list, the parameter numbers in bind
 * and the offsets in read follow a single order, so a column added, removed or moved in one has to
 * change in all three. StoreDatabase takes the column and lookup lists from here when it prepares
 * the tables.
 */
#include "store/RecordTables.h"

namespace lumaro {

const std::vector<TableColumn>& RecordTable<RenameRecord>::columns()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const std::vector<TableColumn> list {
        { "id", "TEXT", true },
        { "date", "REAL", true },
        { "folderPath", "TEXT", true },
        { "originalName", "TEXT", true },
        { "newName", "TEXT", true },
        { "device", "INTEGER", true },
        { "inode", "INTEGER", true },
        { "statusRaw", "TEXT", true },
        { "sourceRaw", "TEXT", true },
        { "confidence", "REAL", true },
        { "automatic", "INTEGER", true },
        { "errorMessage", "TEXT", false },
        { "batchID", "TEXT", false },
    };
    return list;
}

const std::vector<const char*>& RecordTable<RenameRecord>::lookups()
{
    static const std::vector<const char*> list { "id", "batchID" };
    return list;
}

void RecordTable<RenameRecord>::bind(SQLite::Statement& statement, const RenameRecord::Fields& fields)
{
    // SQLite numbers parameters from 1, while the list above counts from 0: confidence stands at
    // index 9, binds as parameter 10 and is read at first + 9.
    column::bindUuid(statement, 1, fields.id);
    column::bindDate(statement, 2, fields.date);
    statement.bind(3, fields.folderPath);
    statement.bind(4, fields.originalName);
    statement.bind(5, fields.newName);
    statement.bind(6, fields.device);
    statement.bind(7, fields.inode);
    statement.bind(8, fields.statusRaw);
    statement.bind(9, fields.sourceRaw);
    statement.bind(10, fields.confidence);
    column::bindBool(statement, 11, fields.automatic);
    column::bindText(statement, 12, fields.errorMessage);
    column::bindUuid(statement, 13, fields.batchID);
}

// `first` is the result column where the record begins, so a query may select other columns ahead
// of it. With first = 1, id comes from column 1 and batchID from column 13.
RenameRecord::Fields RecordTable<RenameRecord>::read(SQLite::Statement& statement, int first)
{
    RenameRecord::Fields fields;
    fields.id = column::requiredUuid(statement, first, name);
    fields.date = column::readDate(statement, first + 1);
    fields.folderPath = statement.getColumn(first + 2).getString();
    fields.originalName = statement.getColumn(first + 3).getString();
    fields.newName = statement.getColumn(first + 4).getString();
    fields.device = statement.getColumn(first + 5).getInt64();
    fields.inode = statement.getColumn(first + 6).getInt64();
    fields.statusRaw = statement.getColumn(first + 7).getString();
    fields.sourceRaw = statement.getColumn(first + 8).getString();
    fields.confidence = statement.getColumn(first + 9).getDouble();
    fields.automatic = column::readBool(statement, first + 10);
    fields.errorMessage = column::readText(statement, first + 11);
    fields.batchID = column::readUuid(statement, first + 12, name);
    return fields;
}

} // namespace lumaro

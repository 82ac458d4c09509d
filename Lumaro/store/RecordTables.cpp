/*
 * Builds the SQL for the record tables and converts values between C++ types and SQLite columns.
 * When a database is opened, prepareTable has to come before prepareLookups, which indexes and
 * updates columns that must already exist. After that, RecordSet prepares the select, insert,
 * update and delete texts, and the column helpers bind and read its values. The texts share one
 * column list, so a field's position in that list fixes its parameter number and its place in a
 * fetched row.
 */
#include "store/RecordTables.h"

#include "store/StoreError.h"
#include "text/Json.h"

#include <strings.h>

namespace lumaro {

namespace {

// The suffix follows each quoted name: for columns a and b, an empty one gives "a", "b" and " = ?"
// gives "a" = ?, "b" = ?, the SET list of an update.
std::string columnNames(const std::vector<TableColumn>& columns, const char* suffix)
{
    std::string list;
    for (const auto& c : columns) {
        if (!list.empty())
            list += ", ";
        list += std::string("\"") + c.name + "\"" + suffix;
    }
    return list;
}

std::string definition(const std::vector<TableColumn>& columns)
{
    std::string list;
    for (const auto& c : columns) {
        if (!list.empty())
            list += ", ";
        list += std::string("\"") + c.name + "\" " + c.type + (c.notNull ? " NOT NULL" : "");
    }
    return list;
}

// Plain text for prepareTable's error message, such as a TEXT, b REAL; it is never run as SQL.
std::string expected(const std::vector<TableColumn>& columns)
{
    std::string list;
    for (const auto& c : columns) {
        if (!list.empty())
            list += ", ";
        list += std::string(c.name) + " " + c.type;
    }
    return list;
}

// Compares by position, so the same columns in another order do not match.
bool matches(SQLite::Database& connection, const char* table, const std::vector<TableColumn>& columns)
{
    SQLite::Statement info(connection, std::string("PRAGMA table_info(\"") + table + "\")");
    std::size_t index = 0;
    while (info.executeStep()) {
        // An extra column in the table ends here, before the list is indexed past its end.
        if (index >= columns.size())
            return false;
        const TableColumn& want = columns[index++];
        // table_info gives the name in column 1, the type in 2, NOT NULL in 3, the default in 4
        // and the primary-key rank in 5. Types compare without case; a default or a primary key is
        // a mismatch.
        const bool same = info.getColumn(1).getString() == want.name
            && ::strcasecmp(info.getColumn(2).getText(), want.type) == 0
            && (info.getColumn(3).getInt() != 0) == want.notNull
            && info.getColumn(4).isNull() && info.getColumn(5).getInt() == 0;
        if (!same)
            return false;
    }
    // Fewer table columns than expected leave index short; a table that does not exist gives no
    // rows at all.
    return index == columns.size();
}

} // namespace

void prepareTable(SQLite::Database& connection, const char* table, const std::vector<TableColumn>& columns)
{
    // IF NOT EXISTS leaves an existing table as it is, whatever its columns, hence the check that
    // follows.
    connection.exec(std::string("CREATE TABLE IF NOT EXISTS \"") + table + "\" (" + definition(columns) + ")");
    if (!matches(connection, table, columns))
        throw StoreError(std::string("la table « ") + table + " » n'a pas les colonnes attendues (" + expected(columns) + ").");
}

void prepareLookups(SQLite::Database& connection, const char* table, const std::vector<const char*>& columns)
{
    // Without columns the statements below would have an empty column list and condition, which is
    // invalid SQL.
    if (columns.empty())
        return;
    const std::string quotedTable = std::string("\"") + table + "\"";
    std::string indexed;
    std::string canonical;
    std::string uncanonical;
    for (const char* column : columns) {
        const std::string quoted = std::string("\"") + column + "\"";
        const std::string upper = "upper(" + quoted + ")";
        indexed += (indexed.empty() ? "" : ", ") + quoted;
        canonical += (canonical.empty() ? "" : ", ") + quoted + " = " + upper;
        // A NULL identifier compares as NULL, not true, so its row is neither indexed here nor
        // updated.
        uncanonical += (uncanonical.empty() ? "" : " OR ") + quoted + " <> " + upper;
    }
    // The rows to bring to the canonical form are found through an index that holds only
    // them (none, once done), so that this costs nothing at each open however long the
    // history; building it is a single pass, at the first open of an older file.
    connection.exec("CREATE INDEX IF NOT EXISTS \"" + std::string(table) + "_uncanonical\" ON " + quotedTable + " ("
        + indexed + ") WHERE " + uncanonical);
    // The condition must stay the same as the partial index's, or SQLite may scan the whole table
    // instead. A row with one lower-case identifier has all its lookup columns set; those already
    // upper case keep their value.
    connection.exec("UPDATE " + quotedTable + " SET " + canonical + " WHERE " + uncanonical);
    for (const char* column : columns)
        connection.exec("CREATE INDEX IF NOT EXISTS \"" + std::string(table) + "_" + column + "\" ON " + quotedTable
            + " (\"" + column + "\")");
}

// rowid comes first, at column 0, so the fields start at column 1, where RecordSet reads them.
std::string selectSql(const char* table, const std::vector<TableColumn>& columns)
{
    return "SELECT rowid, " + columnNames(columns, "") + " FROM \"" + table + "\"";
}

std::string insertSql(const char* table, const std::vector<TableColumn>& columns)
{
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i)
        marks += i == 0 ? "?" : ", ?";
    return std::string("INSERT INTO \"") + table + "\" (" + columnNames(columns, "") + ") VALUES (" + marks + ")";
}

// The rowid is the last parameter: with 13 columns it is number 14, which RecordSet::write binds
// after the fields.
std::string updateSql(const char* table, const std::vector<TableColumn>& columns)
{
    return std::string("UPDATE \"") + table + "\" SET " + columnNames(columns, " = ?") + " WHERE rowid = ?";
}

std::string deleteSql(const char* table)
{
    return std::string("DELETE FROM \"") + table + "\" WHERE rowid = ?";
}

namespace column {

// Parameters count from 1, whereas the read functions' column indexes count from 0.
void bindUuid(SQLite::Statement& statement, int index, const std::optional<Uuid>& value)
{
    bindText(statement, index, value ? std::optional(value->string()) : std::nullopt);
}

void bindText(SQLite::Statement& statement, int index, const std::optional<std::string>& value)
{
    if (value)
        statement.bind(index, *value);
    else
        statement.bind(index);
}

void bindDate(SQLite::Statement& statement, int index, std::chrono::system_clock::time_point value)
{
    statement.bind(index, json::referenceSeconds(value));
}

void bindBool(SQLite::Statement& statement, int index, bool value)
{
    statement.bind(index, static_cast<std::int64_t>(value ? 1 : 0));
}

// NULL means no identifier; text that does not parse throws, so a damaged value is not mistaken
// for an absent one.
std::optional<Uuid> readUuid(SQLite::Statement& statement, int index, const char* table)
{
    const auto text = readText(statement, index);
    if (!text)
        return std::nullopt;
    if (auto uuid = Uuid::parse(*text))
        return uuid;
    throw StoreError(std::string("un enregistrement de la table « ") + table + " » a un identifiant illisible : « "
        + *text + " ».");
}

std::optional<std::string> readText(SQLite::Statement& statement, int index)
{
    const SQLite::Column value = statement.getColumn(index);
    if (value.isNull())
        return std::nullopt;
    return value.getString();
}

std::chrono::system_clock::time_point readDate(SQLite::Statement& statement, int index)
{
    return json::fromReferenceSeconds(statement.getColumn(index).getDouble());
}

// Any non-zero number reads as true, though bindBool writes only 0 and 1.
bool readBool(SQLite::Statement& statement, int index)
{
    return statement.getColumn(index).getInt64() != 0;
}

Uuid requiredUuid(SQLite::Statement& statement, int index, const char* table)
{
    if (auto uuid = readUuid(statement, index, table))
        return *uuid;
    // Reached only for NULL, since readUuid has already thrown for unreadable text.
    throw StoreError(std::string("un enregistrement de la table « ") + table + " » n'a pas d'identifiant.");
}

} // namespace column

} // namespace lumaro

// How each record type maps to its table: one column per stored field, named and ordered as
// the fields. UUIDs are 36-character text, dates REAL seconds since 2001-01-01 00:00:00 UTC,
// Booleans INTEGER 0/1, bytes a BLOB, absent optionals NULL; no DEFAULT, no UNIQUE. The
// identifiers that records are looked up by have an index each.
// Only the store's own sources include this header.
#pragma once

#include "store/RenameRecord.h"
#include "store/WatchedFolder.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>
#include <vector>

namespace lumaro {

struct TableColumn {
    const char* name;
    const char* type;
    bool notNull;
};

template <class T>
struct RecordTable;

template <>
struct RecordTable<RenameRecord> {
    static constexpr const char* name = "RenameRecord";
    [[nodiscard]] static const std::vector<TableColumn>& columns();
    // The identifier columns that fetches compare with a value: the record's and its batch's.
    [[nodiscard]] static const std::vector<const char*>& lookups();
    // Binds the fields to parameters 1 to 13.
    static void bind(SQLite::Statement& statement, const RenameRecord::Fields& fields);
    // Reads the fields from the columns starting at `first`; throws StoreError for a row
    // whose values cannot be a record.
    [[nodiscard]] static RenameRecord::Fields read(SQLite::Statement& statement, int first);
};

template <>
struct RecordTable<WatchedFolder> {
    static constexpr const char* name = "WatchedFolder";
    [[nodiscard]] static const std::vector<TableColumn>& columns();
    [[nodiscard]] static const std::vector<const char*>& lookups();
    static void bind(SQLite::Statement& statement, const WatchedFolder::Fields& fields);
    [[nodiscard]] static WatchedFolder::Fields read(SQLite::Statement& statement, int first);
};

// Creates the table when it is missing; throws StoreError when it exists with other columns.
void prepareTable(SQLite::Database& connection, const char* table, const std::vector<TableColumn>& columns);
// Brings every identifier of these columns to the canonical upper-case form that fetches
// compare with (this program writes no other, but a row written by hand or by another tool
// may hold lower case), and creates each column's index when it is missing. Costs what it
// changes, not the table's size, except at the first open of a file without the indexes.
void prepareLookups(SQLite::Database& connection, const char* table, const std::vector<const char*>& columns);

[[nodiscard]] std::string selectSql(const char* table, const std::vector<TableColumn>& columns);
[[nodiscard]] std::string insertSql(const char* table, const std::vector<TableColumn>& columns);
[[nodiscard]] std::string updateSql(const char* table, const std::vector<TableColumn>& columns);
[[nodiscard]] std::string deleteSql(const char* table);

// Column coding shared by both tables.
namespace column {
void bindUuid(SQLite::Statement& statement, int index, const std::optional<Uuid>& value);
void bindText(SQLite::Statement& statement, int index, const std::optional<std::string>& value);
void bindDate(SQLite::Statement& statement, int index, std::chrono::system_clock::time_point value);
void bindBool(SQLite::Statement& statement, int index, bool value);
[[nodiscard]] std::optional<Uuid> readUuid(SQLite::Statement& statement, int index, const char* table);
[[nodiscard]] std::optional<std::string> readText(SQLite::Statement& statement, int index);
[[nodiscard]] std::chrono::system_clock::time_point readDate(SQLite::Statement& statement, int index);
[[nodiscard]] bool readBool(SQLite::Statement& statement, int index);
// Throws StoreError naming the table and the column when a non-optional value is NULL.
[[nodiscard]] Uuid requiredUuid(SQLite::Statement& statement, int index, const char* table);
} // namespace column

} // namespace lumaro

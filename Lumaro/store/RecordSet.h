// The main context's bookkeeping for one record type: the identity map (one object per row,
// keyed by rowid), the staged insertions and deletions, and the writing of them inside the
// save's transaction. Nothing in memory changes while a save writes; the states and change
// flags move only in markSaved, after COMMIT. Only the store's own sources include this header.
#pragma once

#include "store/RecordTables.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lumaro {

template <class T>
class RecordSet {
public:
    using Pointer = std::shared_ptr<T>;
    using Table = RecordTable<T>;

    // A fetch: an SQL condition (with ? parameters) that narrows the rows read, the same
    // condition on a record's current values, and an optional order.
    struct Query {
        std::string where;
        std::function<void(SQLite::Statement&)> bind;
        std::function<bool(const T&)> matches;
        std::function<bool(const T&, const T&)> before;
    };

    // The rowids that the inserts of a save were given, in the order of the staged inserts.
    struct Written {
        std::vector<std::int64_t> insertedRows;
        bool touched = false;
    };

    void insert(const Pointer& record)
    {
        using State = StoredRecord::State;
        if (record->state_ == State::deleted) {
            record->state_ = State::saved;
        } else if (record->state_ == State::detached || record->state_ == State::gone) {
            record->state_ = State::inserted;
            record->rowID_ = 0;
            inserted_.push_back(record);
        }
    }

    void remove(const Pointer& record)
    {
        if (record->state_ == StoredRecord::State::inserted)
            discardInsert(record);
        else if (record->state_ == StoredRecord::State::saved)
            record->state_ = StoredRecord::State::deleted;
    }

    bool discardInsert(const Pointer& record)
    {
        const auto found = std::find(inserted_.begin(), inserted_.end(), record);
        if (found == inserted_.end())
            return false;
        inserted_.erase(found);
        record->state_ = StoredRecord::State::detached;
        record->dirty_ = false;
        return true;
    }

    [[nodiscard]] bool hasChanges() const
    {
        return !inserted_.empty()
            || std::any_of(rows_.begin(), rows_.end(), [](const auto& row) { return row.second->hasChanges(); });
    }

    // Rows matching the condition, with their objects from the map (unsaved values win over
    // the stored ones), plus changed and staged records that match now; staged deletions
    // are left out. Persisted records come in rowid order, then staged ones, then `before`.
    [[nodiscard]] std::vector<Pointer> fetch(SQLite::Database& connection, const Query& query)
    {
        std::string sql = selectSql(Table::name, Table::columns());
        if (!query.where.empty())
            sql += " WHERE " + query.where;
        SQLite::Statement statement(connection, sql);
        if (query.bind)
            query.bind(statement);
        std::set<std::int64_t> found;
        while (statement.executeStep())
            found.insert(materialise(statement));
        std::vector<Pointer> result;
        for (const auto& [row, record] : rows_) {
            const bool candidate = found.contains(row) || record->dirty_;
            if (candidate && record->state_ == StoredRecord::State::saved && query.matches(*record))
                result.push_back(record);
        }
        for (const auto& record : inserted_)
            if (query.matches(*record))
                result.push_back(record);
        if (query.before)
            std::stable_sort(result.begin(), result.end(),
                [&query](const Pointer& a, const Pointer& b) { return query.before(*a, *b); });
        return result;
    }

    // Deletions, then updates, then insertions; throws SQLite::Exception.
    [[nodiscard]] Written write(SQLite::Database& connection) const
    {
        Written written;
        SQLite::Statement remove(connection, deleteSql(Table::name));
        SQLite::Statement update(connection, updateSql(Table::name, Table::columns()));
        for (const auto& [row, record] : rows_) {
            if (record->state_ == StoredRecord::State::deleted) {
                run(remove, [row](SQLite::Statement& s) { s.bind(1, row); });
            } else if (record->dirty_) {
                const int key = static_cast<int>(Table::columns().size()) + 1;
                run(update, [&, row](SQLite::Statement& s) { Table::bind(s, record->fields()); s.bind(key, row); });
            } else {
                continue;
            }
            written.touched = true;
        }
        SQLite::Statement add(connection, insertSql(Table::name, Table::columns()));
        for (const auto& record : inserted_) {
            run(add, [&](SQLite::Statement& s) { Table::bind(s, record->fields()); });
            written.insertedRows.push_back(connection.getLastInsertRowid());
            written.touched = true;
        }
        return written;
    }

    // After COMMIT: deleted records leave the map, inserted ones join it, flags clear.
    void markSaved(const Written& written)
    {
        for (auto it = rows_.begin(); it != rows_.end();) {
            StoredRecord& record = *it->second;
            record.dirty_ = false;
            if (record.state_ == StoredRecord::State::deleted) {
                record.state_ = StoredRecord::State::gone;
                it = rows_.erase(it);
            } else {
                ++it;
            }
        }
        for (std::size_t i = 0; i < inserted_.size(); ++i) {
            const Pointer& record = inserted_[i];
            record->state_ = StoredRecord::State::saved;
            record->rowID_ = written.insertedRows[i];
            record->dirty_ = false;
            rows_[record->rowID_] = record;
        }
        inserted_.clear();
    }

private:
    template <class Binder>
    static void run(SQLite::Statement& statement, const Binder& binder)
    {
        statement.reset();
        statement.clearBindings();
        binder(statement);
        statement.exec();
    }

    std::int64_t materialise(SQLite::Statement& statement)
    {
        const std::int64_t row = statement.getColumn(0).getInt64();
        if (!rows_.contains(row)) {
            auto record = std::make_shared<T>(Table::read(statement, 1));
            record->state_ = StoredRecord::State::saved;
            record->rowID_ = row;
            rows_.emplace(row, std::move(record));
        }
        return row;
    }

    std::map<std::int64_t, Pointer> rows_;
    std::vector<Pointer> inserted_;
};

} // namespace lumaro

// The main context's bookkeeping for one record type: the identity map (one object per row,
// keyed by rowid), the staged insertions, the rows with unsaved changes (written fields or a
// staged deletion), and the writing of them inside the save's transaction. Every step costs
// what changed, not what the map holds: saved records tell the set of each field write.
// Nothing in memory changes while a save writes; the states and change flags move only in
// markSaved, after COMMIT. Only the store's own sources include this header.
#pragma once

#include "store/RecordChanges.h"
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
class RecordSet final : public RecordWrites {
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
    };

    // `onWrite` hears every field write on a saved record of the set.
    explicit RecordSet(std::function<void(const StoredRecord&)> onWrite) : onWrite_(std::move(onWrite)) { }

    ~RecordSet()
    {
        // Views may hold records longer than the context: they stop reporting to it.
        for (const auto& [row, record] : rows_)
            record->writes_ = nullptr;
    }
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    void insert(const Pointer& record)
    {
        using State = StoredRecord::State;
        if (record->state_ == State::deleted) {
            record->state_ = State::saved;
            if (!record->dirty_)
                changed_.erase(record->rowID_);
        } else if (record->state_ == State::detached || record->state_ == State::gone) {
            record->state_ = State::inserted;
            record->rowID_ = 0;
            inserted_.push_back(record);
        }
    }

    void remove(const Pointer& record)
    {
        if (record->state_ == StoredRecord::State::inserted) {
            discardInsert(record);
        } else if (record->state_ == StoredRecord::State::saved) {
            record->state_ = StoredRecord::State::deleted;
            changed_.insert(record->rowID_);
        }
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

    [[nodiscard]] bool hasChanges() const { return !inserted_.empty() || !changed_.empty(); }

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
        std::vector<std::int64_t> candidates;
        while (statement.executeStep())
            candidates.push_back(materialise(statement));
        // A changed record may match now although its stored row does not.
        candidates.insert(candidates.end(), changed_.begin(), changed_.end());
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        std::vector<Pointer> result;
        for (const std::int64_t row : candidates) {
            const Pointer& record = rows_.at(row);
            if (record->state_ == StoredRecord::State::saved && query.matches(*record))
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

    // Deletions and updates in row order, then insertions; throws SQLite::Exception.
    [[nodiscard]] Written write(SQLite::Database& connection) const
    {
        Written written;
        if (!changed_.empty()) {
            SQLite::Statement remove(connection, deleteSql(Table::name));
            SQLite::Statement update(connection, updateSql(Table::name, Table::columns()));
            const int key = static_cast<int>(Table::columns().size()) + 1;
            for (const std::int64_t row : changed_) {
                const Pointer& record = rows_.at(row);
                if (record->state_ == StoredRecord::State::deleted)
                    run(remove, [row](SQLite::Statement& s) { s.bind(1, row); });
                else if (record->dirty_)
                    run(update, [&, row](SQLite::Statement& s) { Table::bind(s, record->fields()); s.bind(key, row); });
            }
        }
        if (!inserted_.empty()) {
            SQLite::Statement add(connection, insertSql(Table::name, Table::columns()));
            for (const auto& record : inserted_) {
                run(add, [&](SQLite::Statement& s) { Table::bind(s, record->fields()); });
                written.insertedRows.push_back(connection.getLastInsertRowid());
            }
        }
        return written;
    }

    // After COMMIT: deleted records leave the map, inserted ones join it, flags clear. Gives
    // back what the save wrote.
    RecordChanges<T> markSaved(const Written& written)
    {
        RecordChanges<T> changes;
        for (const std::int64_t row : changed_) {
            const auto found = rows_.find(row);
            const Pointer record = found->second;
            if (record->state_ == StoredRecord::State::deleted) {
                record->state_ = StoredRecord::State::gone;
                record->writes_ = nullptr;
                rows_.erase(found);
                changes.deleted.push_back(record);
            } else if (record->dirty_) {
                changes.updated.push_back(record);
            }
            record->dirty_ = false;
        }
        changed_.clear();
        for (std::size_t i = 0; i < inserted_.size(); ++i) {
            const Pointer& record = inserted_[i];
            record->state_ = StoredRecord::State::saved;
            record->rowID_ = written.insertedRows[i];
            record->dirty_ = false;
            adopt(record);
            changes.inserted.push_back(record);
        }
        inserted_.clear();
        return changes;
    }

private:
    void written(StoredRecord& record) override
    {
        changed_.insert(record.rowID_);
        if (onWrite_)
            onWrite_(record);
    }

    template <class Binder>
    static void run(SQLite::Statement& statement, const Binder& binder)
    {
        statement.reset();
        statement.clearBindings();
        binder(statement);
        statement.exec();
    }

    void adopt(const Pointer& record)
    {
        record->writes_ = this;
        rows_[record->rowID_] = record;
    }

    std::int64_t materialise(SQLite::Statement& statement)
    {
        const std::int64_t row = statement.getColumn(0).getInt64();
        if (!rows_.contains(row)) {
            auto record = std::make_shared<T>(Table::read(statement, 1));
            record->state_ = StoredRecord::State::saved;
            record->rowID_ = row;
            adopt(record);
        }
        return row;
    }

    std::function<void(const StoredRecord&)> onWrite_;
    std::map<std::int64_t, Pointer> rows_;
    std::vector<Pointer> inserted_;
    // Rows of the map with a written field or a staged deletion.
    std::set<std::int64_t> changed_;
};

} // namespace lumaro

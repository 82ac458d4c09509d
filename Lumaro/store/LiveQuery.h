// Live queries for the views: every record (newest date first) or every folder (oldest addedAt
// first), as the last save left them. The list is fetched once; then each save's changes of
// that type are applied to it and reported by ranged signals, and a field write on a listed
// record is reported as an update of its row, so a save costs what it changed, not the
// history's size. A list that could not be fetched is fetched again after the next save.
// Main thread only.
#pragma once

#include "store/MainContext.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace lumaro {

// The signals of a live query. Rows are those of its list at the moment of the signal; each
// signal describes one step, after the previous one has been applied.
class LiveQuerySignals : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // Rows first to first + count - 1 hold new records; the rows from first on moved down.
    void inserted(int first, int count);
    // The records of rows first to first + count - 1 left the list; the rows after moved up.
    void removed(int first, int count);
    // The record of row `from` now stands at row `to`; the rows between shifted by one.
    void moved(int from, int to);
    // The records of rows first to first + count - 1 have new field values, in place.
    void updated(int first, int count);
    // A save that wrote records of this type has been applied.
    void changed();
};

template <class T>
class LiveQuery : public LiveQuerySignals {
public:
    using Pointer = std::shared_ptr<T>;

    explicit LiveQuery(MainContext& context, QObject* parent = nullptr);

    [[nodiscard]] const std::vector<Pointer>& items() const { return items_; }
    // The row of a listed record; -1 for any other.
    [[nodiscard]] int rowOf(const StoredRecord& record) const;

private:
    // Where a record stands: its sort key as last applied, and its row in the store for ties.
    struct Place {
        std::chrono::system_clock::time_point key;
        std::int64_t row = 0;

        friend bool operator==(const Place&, const Place&) = default;
    };

    [[nodiscard]] static Place placeOf(const T& record);
    [[nodiscard]] static bool precedes(const Place& a, const Place& b);
    [[nodiscard]] int insertionRow(const Place& place) const;
    void reload();
    void apply(const RecordChanges<T>& changes);
    void place(const Pointer& record, int row, const Place& where);
    void take(int row);

    QPointer<MainContext> context_;
    std::vector<Pointer> items_;
    std::vector<Place> places_;
    std::unordered_map<const StoredRecord*, Place> placeOf_;
    bool stale_ = false;
};

// Both are made once, in LiveQuery.cpp.
extern template class LiveQuery<RenameRecord>;
extern template class LiveQuery<WatchedFolder>;

class LiveRecords final : public LiveQuery<RenameRecord> {
public:
    using LiveQuery::LiveQuery;

    [[nodiscard]] const std::vector<std::shared_ptr<RenameRecord>>& records() const { return items(); }
};

class LiveFolders final : public LiveQuery<WatchedFolder> {
public:
    using LiveQuery::LiveQuery;

    [[nodiscard]] const std::vector<std::shared_ptr<WatchedFolder>>& folders() const { return items(); }
};

} // namespace lumaro

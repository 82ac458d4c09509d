/*
 * Keeps a sorted list of saved records in step with the context and tells views about it row by
 * row. A save's changes go through apply, one signal per step; a failed fetch marks the list
 * stale, and the next save with changes of its type reloads it whole. The records, their places
 * and the map from record to place change together, because rows are found by binary search over
 * the places and not by scanning the records.
 */
#include "store/LiveQuery.h"

#include "store/StoreError.h"

#include <algorithm>

namespace lumaro {

namespace {

// The one thing the two queries differ in: what they sort on, which way, and the fetch of all.
template <class T>
struct Order;

// Key and direction must agree with the order in which the context's fetch returns the records,
// since reload takes that order as it comes and the binary searches rely on it.
template <>
struct Order<RenameRecord> {
    static constexpr bool newestFirst = true;
    [[nodiscard]] static auto key(const RenameRecord& record) { return record.date(); }
    [[nodiscard]] static auto fetchAll(MainContext& context) { return context.fetchRecords(); }
};

template <>
struct Order<WatchedFolder> {
    static constexpr bool newestFirst = false;
    [[nodiscard]] static auto key(const WatchedFolder& folder) { return folder.addedAt(); }
    [[nodiscard]] static auto fetchAll(MainContext& context) { return context.fetchFolders(); }
};

} // namespace

template <class T>
LiveQuery<T>::LiveQuery(MainContext& context, QObject* parent)
    : LiveQuerySignals(parent)
    , context_(&context)
{
    // A save without changes of this type emits nothing here, not even changed.
    connect(&context, &MainContext::saved, this, [this](const SavedChanges& changes) {
        const RecordChanges<T>& mine = changes.of<T>();
        if (mine.empty())
            return;
        // The fetch runs after the save, so it already contains these changes; applying them as
        // well would be redundant.
        if (stale_)
            reload();
        else
            apply(mine);
        emit changed();
    });
    connect(&context, &MainContext::recordWritten, this, [this](const StoredRecord& record) {
        const int row = rowOf(record);
        if (row >= 0)
            emit updated(row, 1);
    });
    // Nobody can be connected to this object yet, so a view reads the first load from items(). If
    // the fetch fails, the list starts out empty and stale.
    reload();
}

template <class T>
typename LiveQuery<T>::Place LiveQuery<T>::placeOf(const T& record)
{
    return { Order<T>::key(record), record.rowID().value_or(0) };
}

template <class T>
bool LiveQuery<T>::precedes(const Place& a, const Place& b)
{
    // Equal keys keep the store's row order, as a fetch gives them.
    if (a.key != b.key)
        return Order<T>::newestFirst ? a.key > b.key : a.key < b.key;
    return a.row < b.row;
}

template <class T>
int LiveQuery<T>::rowOf(const StoredRecord& record) const
{
    const auto found = placeOf_.find(&record);
    if (found == placeOf_.end())
        return -1;
    // The search uses the place last applied, not the record's present key, so a record whose date
    // was changed but not yet saved is still found where it stands.
    const auto at = std::lower_bound(places_.begin(), places_.end(), found->second, precedes);
    const auto row = static_cast<std::size_t>(at - places_.begin());
    return row < items_.size() && items_[row].get() == &record ? static_cast<int>(row) : -1;
}

template <class T>
int LiveQuery<T>::insertionRow(const Place& where) const
{
    return static_cast<int>(std::lower_bound(places_.begin(), places_.end(), where, precedes) - places_.begin());
}

// The row must come from insertionRow for the same place, or the places lose their order.
template <class T>
void LiveQuery<T>::place(const Pointer& record, int row, const Place& where)
{
    items_.insert(items_.begin() + row, record);
    places_.insert(places_.begin() + row, where);
    placeOf_[record.get()] = where;
}

template <class T>
void LiveQuery<T>::take(int row)
{
    // The map entry goes first, while the row still gives the record's address.
    placeOf_.erase(items_[static_cast<std::size_t>(row)].get());
    items_.erase(items_.begin() + row);
    places_.erase(places_.begin() + row);
}

template <class T>
void LiveQuery<T>::reload()
{
    if (context_.isNull())
        return;
    std::vector<Pointer> fetched;
    try {
        fetched = Order<T>::fetchAll(*context_);
    } catch (const StoreError&) {
        // The list stays as it was and is fetched again after the next save.
        stale_ = true;
        return;
    }
    stale_ = false;
    // The list is emptied and reported before the new records go in, so a listener to removed sees
    // no rows and a listener to inserted sees them all.
    if (!items_.empty()) {
        const int count = static_cast<int>(items_.size());
        items_.clear();
        places_.clear();
        placeOf_.clear();
        emit removed(0, count);
    }
    // Only saved records: a staged one joins the list with the save that writes it.
    std::erase_if(fetched, [](const Pointer& record) { return !record->rowID().has_value(); });
    for (const auto& record : fetched) {
        places_.push_back(placeOf(*record));
        placeOf_[record.get()] = places_.back();
    }
    items_ = std::move(fetched);
    if (!items_.empty())
        emit inserted(0, static_cast<int>(items_.size()));
}

template <class T>
void LiveQuery<T>::apply(const RecordChanges<T>& changes)
{
    for (const auto& record : changes.deleted) {
        const int row = rowOf(*record);
        if (row < 0)
            continue;
        take(row);
        emit removed(row, 1);
    }
    for (const auto& record : changes.updated) {
        const Place now = placeOf(*record);
        const int from = rowOf(*record);
        if (from < 0) {
            // A record the list missed (deleted and put back before the list was made).
            const int row = insertionRow(now);
            place(record, row, now);
            emit inserted(row, 1);
            continue;
        }
        // With keys 30, 20, 10 newest first, changing the last to 25 takes it out, finds row 1
        // between 30 and 20, and emits moved(2, 1), then updated(1, 1). A key change that keeps
        // the row emits only updated.
        if (places_[static_cast<std::size_t>(from)] != now) {
            take(from);
            const int to = insertionRow(now);
            place(record, to, now);
            if (to != from)
                emit moved(from, to);
            emit updated(to, 1);
        } else {
            emit updated(from, 1);
        }
    }
    for (const auto& record : changes.inserted) {
        // A record already listed must not get a second row.
        if (rowOf(*record) >= 0)
            continue;
        const Place where = placeOf(*record);
        const int row = insertionRow(where);
        place(record, row, where);
        emit inserted(row, 1);
    }
}

// The member definitions are visible only here, so another record type needs its own Order and a
// line here.
template class LiveQuery<RenameRecord>;
template class LiveQuery<WatchedFolder>;

} // namespace lumaro

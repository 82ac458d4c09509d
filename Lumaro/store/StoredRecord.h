// What every stored record shares: the row it is kept in, where it stands in the main context
// (staged for insertion, saved, staged for deletion, deleted) and its change flag. A record
// is a QObject held through std::shared_ptr: the context keeps one object per row, and an
// object a view still holds stays valid after its record is deleted. Two records are equal
// when they are the same object (compare the pointers); field values are never compared.
#pragma once

#include <QObject>

#include <cstdint>
#include <optional>
#include <utility>

namespace lumaro {

class StoredRecord;

// What the main context hears of each field write on one of its saved records, so that it
// knows what changed without looking at every record it holds.
class RecordWrites {
public:
    virtual void written(StoredRecord& record) = 0;

protected:
    ~RecordWrites() = default;
};

class StoredRecord : public QObject {
    Q_OBJECT

public:
    ~StoredRecord() override;
    StoredRecord(const StoredRecord&) = delete;
    StoredRecord& operator=(const StoredRecord&) = delete;

    // Whether the record has unsaved changes: a field written since the last save, or an
    // insertion or deletion staged and not yet saved.
    [[nodiscard]] bool hasChanges() const;
    // Staged for insertion and not yet saved.
    [[nodiscard]] bool isInserted() const { return state_ == State::inserted; }
    // Staged for deletion, or deleted by a save.
    [[nodiscard]] bool isDeleted() const { return state_ == State::deleted || state_ == State::gone; }
    // The row that holds the record; nothing until a save has written it.
    [[nodiscard]] std::optional<std::int64_t> rowID() const;

signals:
    // A stored field took a different value; writing the value it already has emits nothing.
    void changed();

protected:
    StoredRecord() = default;

    template <class T, class U>
    void assign(T& field, U&& value)
    {
        if (field == value)
            return;
        field = std::forward<U>(value);
        fieldWritten();
    }
    void fieldWritten();

private:
    template <class T>
    friend class RecordSet;

    enum class State { detached, inserted, saved, deleted, gone };
    State state_ = State::detached;
    bool dirty_ = false;
    std::int64_t rowID_ = 0;
    // The context's bookkeeping while the record is one of its saved rows; null otherwise.
    RecordWrites* writes_ = nullptr;
};

} // namespace lumaro

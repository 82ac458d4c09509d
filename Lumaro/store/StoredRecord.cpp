/*
 * Derives a record's standing from its state and dirty flag, and passes on field writes.
 */
#include "store/StoredRecord.h"

namespace lumaro {

StoredRecord::~StoredRecord() = default;

bool StoredRecord::hasChanges() const
{
    return dirty_ || state_ == State::inserted || state_ == State::deleted;
}

std::optional<std::int64_t> StoredRecord::rowID() const
{
    if (state_ == State::saved || state_ == State::deleted)
        return rowID_;
    return std::nullopt;
}

void StoredRecord::fieldWritten()
{
    // The flag and the context are up to date before slots directly connected to changed() run.
    dirty_ = true;
    if (writes_ != nullptr)
        writes_->written(*this);
    emit changed();
}

} // namespace lumaro

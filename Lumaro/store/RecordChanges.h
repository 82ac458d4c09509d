// What one save wrote of one record type: the records it inserted, in the order they were
// staged, and those it updated and deleted, in row order. A record is in one list at most.
#pragma once

#include <memory>
#include <vector>

namespace lumaro {

template <class T>
struct RecordChanges {
    std::vector<std::shared_ptr<T>> inserted;
    std::vector<std::shared_ptr<T>> updated;
    std::vector<std::shared_ptr<T>> deleted;

    [[nodiscard]] bool empty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
};

} // namespace lumaro

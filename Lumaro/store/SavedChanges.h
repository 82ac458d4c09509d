// What one committed save wrote, per record type; the main context reports it to whoever
// follows the store (the live queries), so that they apply it instead of fetching again.
#pragma once

#include "store/RecordChanges.h"
#include "store/RenameRecord.h"
#include "store/WatchedFolder.h"

#include <type_traits>

namespace lumaro {

struct SavedChanges {
    RecordChanges<RenameRecord> renameRecords;
    RecordChanges<WatchedFolder> watchedFolders;

    template <class T>
    [[nodiscard]] const RecordChanges<T>& of() const
    {
        if constexpr (std::is_same_v<T, RenameRecord>)
            return renameRecords;
        else
            return watchedFolders;
    }
};

} // namespace lumaro

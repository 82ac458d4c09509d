// The coordinator's commit, undo and recovery part on a test's store, with the parts it
// stands on: the way to the store, the folders' access and the error text they report to.
#pragma once

#include "model/AppLogger.h"
#include "model/FolderAccess.h"
#include "model/LastError.h"
#include "model/RenameJournal.h"
#include "model/StoreAccess.h"

namespace lumaro::testing {

class JournalParts {
public:
    // The context and the logger outlive this.
    explicit JournalParts(MainContext& context, const AppLogger& logger = appLogger())
        : store_(context, logger, lastError_)
        , access_(store_)
        , journal_(store_, access_, lastError_)
    {
    }

    [[nodiscard]] RenameJournal& journal() { return journal_; }
    [[nodiscard]] FolderAccess& access() { return access_; }
    [[nodiscard]] StoreAccess& store() { return store_; }
    [[nodiscard]] LastError& lastError() { return lastError_; }

private:
    LastError lastError_;
    StoreAccess store_;
    FolderAccess access_;
    RenameJournal journal_;
};

} // namespace lumaro::testing

// The check that closes every rename and undo: the entry now under the new name must be the
// file that was renamed. When another file stands there (the old one was replaced between
// our look and the rename), it is given its name back and the rename fails.
#pragma once

#include "files/FileIdentity.h"
#include "platform/FileOperations.h"

#include <filesystem>

namespace lumaro {

// Throws RenameError::identityMismatch after renaming `to` back to `from` when the file
// at `to` is not `identity`.
void requireSameFileAfterRename(const FileOperations& files, const std::filesystem::path& from,
    const std::filesystem::path& to, const FileIdentity& identity);

} // namespace lumaro

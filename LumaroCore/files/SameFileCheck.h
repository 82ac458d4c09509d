// The checks that open and close every rename and undo: the file must be the one the caller
// saw, and afterwards the entry under the new name must be the file that was renamed. When
// another file stands there (the old one was replaced between our look and the rename), it
// is given its name back and the rename fails.
#pragma once

#include "files/FileIdentity.h"
#include "platform/FileOperations.h"

#include <filesystem>
#include <optional>

namespace lumaro {

// The identity of the file about to be renamed. Throws RenameError::sourceMissing when it
// cannot be read, and RenameError::identityMismatch when it is not the expected one.
[[nodiscard]] FileIdentity requireIdentity(const FileOperations& files, const std::filesystem::path& file,
    const std::optional<FileIdentity>& expected);

// Throws RenameError::identityMismatch after renaming `to` back to `from` when the file
// at `to` is not `identity`.
void requireSameFileAfterRename(const FileOperations& files, const std::filesystem::path& from,
    const std::filesystem::path& to, const FileIdentity& identity);

} // namespace lumaro

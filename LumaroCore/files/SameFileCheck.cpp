/*
 * Compares a file's identity before and after a rename. requireIdentity supplies the value that
 * the caller later hands to requireSameFileAfterRename.
 */
#include "files/SameFileCheck.h"

#include "files/RenameError.h"

namespace lumaro {

FileIdentity requireIdentity(const FileOperations& files, const std::filesystem::path& file,
    const std::optional<FileIdentity>& expected)
{
    const auto identity = FileIdentity::of(file, files);
    if (!identity)
        throw RenameError::sourceMissing();
    // Without an expected identity, whichever file stands at the path is accepted.
    if (expected && *expected != *identity)
        throw RenameError::identityMismatch();
    return *identity;
}

void requireSameFileAfterRename(const FileOperations& files, const std::filesystem::path& from,
    const std::filesystem::path& to, const FileIdentity& identity)
{
    // An unreadable entry is treated like a foreign one. The way back is exclusive too, so it
    // cannot overwrite a file that has since taken the old name, and its result does not change
    // the error thrown.
    const auto after = FileIdentity::of(to, files);
    if (after && *after == identity)
        return;
    (void)renameExclusively(files, to, from);
    throw RenameError::identityMismatch();
}

} // namespace lumaro

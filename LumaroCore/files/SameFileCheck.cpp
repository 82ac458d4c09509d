#include "files/SameFileCheck.h"

#include "files/RenameError.h"

namespace lumaro {

void requireSameFileAfterRename(const FileOperations& files, const std::filesystem::path& from,
    const std::filesystem::path& to, const FileIdentity& identity)
{
    const auto after = FileIdentity::of(to, files);
    if (after && *after == identity)
        return;
    (void)renameExclusively(files, to, from);
    throw RenameError::identityMismatch();
}

} // namespace lumaro

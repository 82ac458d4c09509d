/*
 * Renames a file back to a given name in its present folder, then marks it "undone". Unlike a
 * forward rename it tries exactly one name, since a numbered variant would not restore the
 * original.
 */
#include "files/UndoService.h"

#include "files/FileNameParts.h"
#include "files/ProcessedMarker.h"
#include "files/RenameError.h"
#include "files/SameFileCheck.h"

#include <cerrno>
#include <chrono>

namespace lumaro {

std::filesystem::path UndoService::undo(const std::filesystem::path& url, std::string_view originalName,
    std::optional<FileIdentity> expected) const
{
    // The name must be a single path component: a slash could lead to another folder, and a null
    // byte would end the path early in a system call.
    if (originalName.empty() || originalName == "." || originalName == ".."
        || originalName.find('/') != std::string_view::npos || originalName.find('\0') != std::string_view::npos)
        throw RenameError::invalidName();
    const FileOperations& ops = *files;

    const FileIdentity identity = requireIdentity(ops, url, expected);

    const std::filesystem::path target = FileNameParts::sibling(url, std::string(originalName));
    if (const int error = renameExclusively(ops, url, target); error != 0) {
        if (error == EEXIST)
            throw RenameError::targetExists();
        throw RenameError::system(error);
    }

    // Runs before the marker is written, so a mismatch throws without marking the file.
    requireSameFileAfterRename(ops, url, target, identity);

    try {
        ProcessedMarker::write(target, ProcessedMarker::State::undone, originalName,
            std::chrono::system_clock::now(), ops);
    } catch (...) {
        // The name is back; a missing marker only means the file may be analysed again.
    }
    // Returned whether or not the marker could be written.
    return target;
}

} // namespace lumaro

/*
 * Moves one file to the first free name derived from a base name, in a fixed order: identify the
 * file, build the name, rename exclusively, verify, then mark. The identity taken at the start is
 * what the check after the rename compares against. Failures before the rename leave the file
 * untouched, and a failure to mark it does not undo the rename.
 */
#include "files/Renamer.h"

#include "files/FileNameParts.h"
#include "files/ProcessedMarker.h"
#include "files/RenameError.h"
#include "files/SameFileCheck.h"
#include "text/Unicode.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace lumaro {

RenameResult Renamer::rename(const std::filesystem::path& url, std::string_view baseName,
    std::optional<FileIdentity> expected, Marking marking) const
{
    if (maxAttempts < 1)
        throw std::invalid_argument("Renamer::maxAttempts must be at least 1");
    const FileOperations& ops = *files;

    const FileIdentity identity = requireIdentity(ops, url, expected);

    // Sanitising can remove everything, so emptiness is tested on the result and not on the
    // argument.
    const std::string base = NamingPolicy::sanitize(baseName);
    if (base.empty())
        throw RenameError::invalidName();

    const std::string extension = FileNameParts::extension(url);
    const std::string currentName = FileNameParts::name(url);
    // A change of case alone counts as no change: "report.pdf" is not renamed to "Report.pdf".
    if (text::equalsIgnoringCase(policy.fileName(base, extension), currentName))
        throw RenameError::unchanged();

    std::filesystem::path target;
    // The first attempt uses the plain name and attempt 2 the number 2, so 99 attempts end with
    // number 99. Availability is learned from the rename itself; a separate existence test could
    // be outdated by the time of the rename.
    for (int attempt = 1;; ++attempt) {
        const std::string name = policy.fileName(base, extension,
            attempt == 1 ? std::nullopt : std::optional<int>(attempt));
        // "X 2.pdf" asked to become "X" while "X.pdf" exists would otherwise move on to
        // "X 3.pdf": its own name is the first free one.
        if (name == currentName)
            throw RenameError::unchanged();
        target = FileNameParts::sibling(url, name);
        const int error = renameExclusively(ops, url, target);
        if (error == 0)
            break;
        if (error == EEXIST) {
            if (attempt >= maxAttempts)
                throw RenameError::tooManyCollisions();
            continue;
        }
        if (error == ENOENT)
            throw RenameError::sourceMissing();
        throw RenameError::system(error);
    }

    // Must come before the marker is written, or a file that slipped in under this path would be
    // marked.
    requireSameFileAfterRename(ops, url, target, identity);

    bool marked = false;
    if (marking == Marking::markRenamed) {
        try {
            ProcessedMarker::write(target, ProcessedMarker::State::renamed, currentName,
                std::chrono::system_clock::now(), ops);
            marked = true;
        } catch (...) {
            // The rename stands; the caller learns that the file carries no marker.
        }
    }
    return RenameResult { url, target, identity, marked };
}

} // namespace lumaro

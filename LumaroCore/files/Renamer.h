// The only code that gives a file a new name. A rename never replaces anything: it is
// exclusive, tries numbered names when the name is taken, refuses a file that was replaced
// since it was analysed, and checks afterwards that the file at the new name is the one it
// started from, renaming it back when it is not. The file is then marked "renamed".
#pragma once

#include "files/FileIdentity.h"
#include "files/RenameResult.h"
#include "naming/NamingPolicy.h"
#include "platform/FileOperations.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumaro {

struct Renamer {
    // Whether the renamed file gets the "renamed" marker; a volume that keeps no extended
    // attributes is renamed unmarked.
    enum class Marking { markRenamed, leaveUnmarked };

    NamingPolicy policy {};
    // Names tried, the plain one included; at least 1.
    int maxAttempts = 99;
    const FileOperations* files = &FileOperations::system();

    // Gives url the name made of baseName (sanitised) and the file's own extension. Throws
    // RenameError: sourceMissing, identityMismatch, invalidName, unchanged,
    // tooManyCollisions or system; std::invalid_argument when maxAttempts is below 1.
    [[nodiscard]] RenameResult rename(const std::filesystem::path& url, std::string_view baseName,
        std::optional<FileIdentity> expected, Marking marking) const;
};

} // namespace lumaro

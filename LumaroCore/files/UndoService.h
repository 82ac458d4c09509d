// Gives a renamed file back the name it had, with the renamer's guarantees: exclusive,
// checked against the recorded identity before and after, then marked "undone".
#pragma once

#include "files/FileIdentity.h"
#include "platform/FileOperations.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumaro {

struct UndoService {
    const FileOperations* files = &FileOperations::system();

    // Renames url to originalName in its folder and returns the new location. Throws
    // RenameError: invalidName, sourceMissing, identityMismatch, targetExists or system.
    [[nodiscard]] std::filesystem::path undo(const std::filesystem::path& url, std::string_view originalName,
        std::optional<FileIdentity> expected) const;
};

} // namespace lumaro

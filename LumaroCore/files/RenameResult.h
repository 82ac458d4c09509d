// What a successful rename did: where the file was, where it is, which file it is, and
// whether the "renamed" marker could be written.
#pragma once

#include "files/FileIdentity.h"

#include <filesystem>

namespace lumaro {

struct RenameResult {
    std::filesystem::path from;
    std::filesystem::path to;
    FileIdentity identity;
    bool marked = false;

    friend bool operator==(const RenameResult&, const RenameResult&) = default;
};

} // namespace lumaro

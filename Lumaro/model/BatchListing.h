// The first look at a folder whose existing files are to be analysed: its direct entries,
// in the order a person reads their names, sorted into what is analysed (the candidates)
// and what is left aside, with a count or a list for each kind left aside. One pass, on
// the caller's thread: every count is complete when it returns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace lumaro {

struct BatchListing {
    // Files to analyse, in natural order of their names.
    std::vector<std::filesystem::path> candidates;
    // Eligible files whose names already describe them (only when asked for generic names).
    std::vector<std::filesystem::path> wellNamed;
    // Files an earlier pass found no title for (marker "skipped").
    std::vector<std::filesystem::path> noTitleBefore;
    // Files with a marker of another state, or one that cannot be read.
    std::int64_t alreadyDone = 0;
    // Files whose content is not on this computer; nothing on Linux is, so it stays 0 here.
    std::int64_t notLocal = 0;
    // Directories, hidden ones excepted; they are not entered.
    std::int64_t subfolders = 0;

    // Hidden, temporary, unsupported, locked and vanished entries are counted nowhere. A
    // folder that cannot be listed gives an empty listing.
    [[nodiscard]] static BatchListing of(const std::filesystem::path& folder, bool genericOnly);

    // The folder's direct entries, hidden ones too, sorted by name in natural order, each
    // with whether it is a directory itself (a link to one is not); empty when it cannot be
    // listed.
    struct Entry {
        std::filesystem::path url;
        bool isDirectory = false;
    };
    [[nodiscard]] static std::vector<Entry> sortedEntries(const std::filesystem::path& folder);
};

} // namespace lumaro

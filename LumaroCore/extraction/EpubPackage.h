// What an EPUB book's package document (its OPF, found through META-INF/container.xml)
// declares: title, date, cover image and reading order. Element names are matched without
// their prefix, since books write "dc:title", "opf:item" or plain names alike. Paths are
// resolved against the OPF's folder into archive entry names. A book without a readable
// package document gives nothing.
#pragma once

#include "extraction/ZipReader.h"

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct EpubPackage {
    std::optional<std::string> title;
    std::optional<std::string> date;       // dc:date as written
    std::optional<std::string> coverEntry; // archive entry of the cover image
    std::vector<std::string> spineEntries; // archive entries of the reading order

    [[nodiscard]] static std::optional<EpubPackage> read(const ZipReader& archive);
    // A path relative to the entry `base` lies in, percent escapes decoded and "." and ".."
    // folded; nothing when it climbs out of the archive or is absolute.
    [[nodiscard]] static std::optional<std::string> resolve(const std::string& base, const std::string& relative);
};

} // namespace lumaro

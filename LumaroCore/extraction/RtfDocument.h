// The plain text, title and creation time of an RTF document, read by our own small
// parser: groups, control words, "\'hh" bytes in the Windows-1252 code page, "\uN"
// characters with their fallbacks skipped, ignorable and non-text destinations skipped,
// "\info" read for its title and creation time. Reading stops once maxLines lines with
// text are gathered, and a file nested deeper than a sane document is refused.
#pragma once

#include "platform/ReadOnlyFile.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace lumaro {

struct RtfDocument {
    std::string text; // lines separated by "\n"
    std::optional<std::string> title;
    std::optional<std::chrono::system_clock::time_point> creationDate;

    // Nothing when the file is not RTF, cannot be read or nests too deep.
    [[nodiscard]] static std::optional<RtfDocument> read(const ReadOnlyFile& file, std::size_t maxLines);
};

} // namespace lumaro

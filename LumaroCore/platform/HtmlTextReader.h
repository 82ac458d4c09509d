// The text and title of an HTML page, over libxml2's HTML parser (which never loads
// anything from the network). Script, style and head contents are skipped, except the
// title; block elements end lines, white space runs collapse as a browser shows them.
// Reading stops once maxLines lines with text are gathered.
#pragma once

#include "platform/ReadOnlyFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::HtmlTextReader {

struct Page {
    std::optional<std::string> title; // the first title element's text, white space collapsed
    std::string text;                 // lines separated by "\n"
};

// Nothing when the file cannot be read or parsed at all.
[[nodiscard]] std::optional<Page> read(const ReadOnlyFile& file, std::size_t maxLines);
// The same over bytes already in memory (XHTML chapters of an archive); an empty page when
// nothing can be parsed.
[[nodiscard]] Page read(std::string_view html, std::size_t maxLines);

} // namespace lumaro::HtmlTextReader

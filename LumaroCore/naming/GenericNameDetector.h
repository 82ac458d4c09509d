// Recognises generic file names and titles (camera, application, screen-capture and default
// names) and gives the normal form in which names are compared with fixed tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumaro::GenericNameDetector {

// The input is a base name (without extension) or a title.
[[nodiscard]] bool isGeneric(std::string_view name);
// Composed, lower case, plain apostrophes and spaces, trimmed.
[[nodiscard]] std::string normalize(std::string_view text);
// Whether the normalised text begins with one of the screen-capture prefixes.
[[nodiscard]] bool hasScreenshotPrefix(std::string_view text);
// The maximal runs of characters that are letters or numbers, in order.
[[nodiscard]] std::vector<std::string> words(std::string_view text);

// The fixed tables, normalised, in the order they are tried.
[[nodiscard]] const std::vector<std::string>& screenshotPrefixes();
[[nodiscard]] const std::vector<std::string>& genericPrefixes();

} // namespace lumaro::GenericNameDetector

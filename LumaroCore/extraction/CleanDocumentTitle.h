// The filter every reader applies to a title that a document declares (PDF information,
// document properties, an e-mail subject): office-suite prefixes go, and placeholder
// titles, file names, generic names and titles with fewer than three letters are refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

[[nodiscard]] std::optional<std::string> cleanDocumentTitle(std::optional<std::string_view> title);

} // namespace lumaro

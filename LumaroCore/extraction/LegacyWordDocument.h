// Best-effort text of a legacy binary Word document (Word 97 to 2003): the main text
// found through the piece table of its compound file. Older, encrypted or damaged files
// give nothing; fields keep their shown result, not their instructions.
#pragma once

#include "platform/ReadOnlyFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lumaro::LegacyWordDocument {

// Lines separated by "\n", at most maxLines with text; nothing when no text can be found.
[[nodiscard]] std::optional<std::string> text(const ReadOnlyFile& file, std::int64_t maxBytes, std::size_t maxLines);

} // namespace lumaro::LegacyWordDocument

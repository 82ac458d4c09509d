// The one open of a file that a reader works on: through the safe open (no links, devices,
// pipes or folders), failing with SummarizerError::unreadable for the file's name.
#pragma once

#include "platform/ReadOnlyFile.h"

#include <filesystem>

namespace lumaro {

[[nodiscard]] ReadOnlyFile openedFile(const std::filesystem::path& url);

} // namespace lumaro

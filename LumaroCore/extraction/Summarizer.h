// The entry of content extraction: picks a reader by a file's content type.
#pragma once

#include "platform/ContentType.h"

#include <filesystem>
#include <optional>

namespace lumaro {

struct Summarizer {
    // The file's content type, from its name; nothing when the name cannot be typed.
    [[nodiscard]] static std::optional<ContentType> contentType(const std::filesystem::path& file);
};

} // namespace lumaro

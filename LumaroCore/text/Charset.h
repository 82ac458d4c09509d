// Conversion of bytes in a legacy character set into our UTF-8 text, over ICU converters.
// Strict: a byte sequence the charset does not define fails the whole conversion, so the
// caller can choose its own fallback instead of receiving silent substitutions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::text {

// Bytes in the named charset (an ICU name or alias: "ISO-8859-1", "windows-1252", "UTF-8")
// as UTF-8; nullopt when the charset is unknown or the bytes are not valid in it.
[[nodiscard]] std::optional<std::string> decodeCharset(std::string_view bytes, std::string_view charset);

} // namespace lumaro::text

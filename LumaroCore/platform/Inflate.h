// Raw DEFLATE (RFC 1951, no zlib or gzip wrapper) decoding into a buffer of a known size,
// fed in chunks so that the compressed bytes never have to be held at once.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace lumaro {

// Gives the next compressed bytes into buffer (at most capacity); 0 at the end, nothing on
// a read error.
using InflateSource = std::function<std::optional<std::size_t>(char* buffer, std::size_t capacity)>;

// Exactly `size` decoded bytes, or nothing when the stream is damaged, ends before `size`
// bytes or its source fails. A stream longer than `size` gives its first `size` bytes.
[[nodiscard]] std::optional<std::string> inflateRaw(const InflateSource& source, std::size_t size);

} // namespace lumaro

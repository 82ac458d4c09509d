// The Windows-1252 code page, in which RTF escapes and legacy Word text are written.
#pragma once

namespace lumaro::text {

// The scalar of one byte; bytes that the code page leaves undefined give U+FFFD.
[[nodiscard]] char32_t fromWindows1252(unsigned char byte);

} // namespace lumaro::text

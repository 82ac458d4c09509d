// User-facing texts: the French text is the message id, looked up in the core's gettext
// domain, so the French text is both the key and the fallback.
//
// A text that takes values marks each with "%1" to "%9", as Qt's arguments do, and the
// values go in after the lookup, so a translation can move them. Every text of the
// application follows that one convention, counts included.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace lumaro::text {

[[nodiscard]] std::string localized(const char* french);
// Plural agreement: the singular or plural form for count, looked up the same way.
[[nodiscard]] std::string localizedPlural(const char* singular, const char* plural, unsigned long count);

// The text with "%1" to "%9" replaced by the first to ninth value, in one pass: what a value
// brings in is never searched again, so a file named "%1.pdf" shows as it is named. A
// placeholder without a value, and any other "%", stay as written.
[[nodiscard]] std::string substitute(std::string_view text, std::span<const std::string_view> values);
[[nodiscard]] std::string substitute(std::string_view text, std::initializer_list<std::string_view> values);
// The localised form of french with its placeholders filled.
[[nodiscard]] std::string localizedWith(const char* french, std::initializer_list<std::string_view> values);

} // namespace lumaro::text

// User-facing texts: the French text is the message id, looked up in the core's gettext
// domain, so the French text is both the key and the fallback.
#pragma once

#include <string>

namespace lumaro::text {

[[nodiscard]] std::string localized(const char* french);
// Plural agreement: the singular or plural form for count, looked up the same way.
[[nodiscard]] std::string localizedPlural(const char* singular, const char* plural, unsigned long count);

} // namespace lumaro::text

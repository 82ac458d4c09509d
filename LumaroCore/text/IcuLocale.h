// The ICU locale of one of our locale identifiers; private to the text layer.
#pragma once

#include <string_view>

#include <unicode/locid.h>

namespace lumaro::text::icu_support {

// What an empty identifier stands for: ICU's root locale, which has no language (the dates'
// facts, where "" has no language code), or the process's default locale (the counts and
// lists, which follow the user when no locale is named).
enum class EmptyLocale { root, processDefault };

// A BCP 47 tag ("fr-FR") or, failing that, an ICU locale name ("fr_FR", "en_US_POSIX").
[[nodiscard]] icu::Locale icuLocale(std::string_view identifier, EmptyLocale empty = EmptyLocale::root);

} // namespace lumaro::text::icu_support

// Conversions between our UTF-8 strings and ICU's UnicodeString; private to the text layer.
#pragma once

#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace lumaro::text::icu_support {

inline icu::UnicodeString toIcu(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace lumaro::text::icu_support

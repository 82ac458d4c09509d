/*
 * Looks texts up in one gettext domain and fills their numbered placeholders in a single
 * left-to-right pass. The lookup comes first, so the placeholders are those of the translation.
 */
#include "text/Localization.h"

#include <libintl.h>

namespace lumaro::text {

namespace {
constexpr const char* coreDomain = "lumaro-core";
}

std::string localized(const char* french) { return dgettext(coreDomain, french); }

// Without a translation, gettext returns singular for a count of 1 and plural for any other, 0
// included.
std::string localizedPlural(const char* singular, const char* plural, unsigned long count)
{
    return dngettext(coreDomain, singular, plural, count);
}

std::string substitute(std::string_view text, std::span<const std::string_view> values)
{
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t mark = text.find('%', at);
        if (mark == std::string_view::npos || mark + 1 >= text.size()) {
            result.append(text.substr(at));
            break;
        }
        result.append(text.substr(at, mark - at));
        const char digit = text[mark + 1];
        // values.size() stands for "no such value", which sends "%0" and "%x" to the branch that
        // keeps the sign.
        const std::size_t index = digit >= '1' && digit <= '9' ? std::size_t(digit - '1') : values.size();
        if (index < values.size()) {
            result.append(values[index]);
            at = mark + 2;
        } else {
            result.push_back('%');
            // Only the sign is passed over, so "%%1" with "a" gives "%a".
            at = mark + 1;
        }
    }
    return result;
}

std::string substitute(std::string_view text, std::initializer_list<std::string_view> values)
{
    return substitute(text, std::span(values.begin(), values.size()));
}

std::string localizedWith(const char* french, std::initializer_list<std::string_view> values)
{
    return substitute(localized(french), values);
}

} // namespace lumaro::text

/*
 * Resolves a locale identifier in two attempts, first as a language tag, then as an ICU locale
 * name.
 */
#include "text/IcuLocale.h"

#include <string>

namespace lumaro::text::icu_support {

icu::Locale icuLocale(std::string_view identifier, EmptyLocale empty)
{
    if (identifier.empty() && empty == EmptyLocale::processDefault)
        return icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(
        icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())), status);
    // A tag that parses but carries no language also goes to this second attempt.
    if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0')
        locale = icu::Locale(std::string(identifier).c_str());
    return locale;
}

} // namespace lumaro::text::icu_support

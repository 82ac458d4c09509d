#include "text/NaturalOrder.h"

#include "text/IcuString.h"

#include <memory>

#include <unicode/coll.h>

namespace lumaro::text {

int naturalCompare(std::string_view a, std::string_view b)
{
    // A collator is not safe to share between threads while in use; each thread has one.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The C and POSIX locales come to ICU as en_US_POSIX, whose collation puts every
        // capital before every small letter; a person's order ignores case there too.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getName()) == "en_US_POSIX")
            locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        c->setAttribute(UCOL_STRENGTH, UCOL_SECONDARY, status);
        return c;
    }();
    UErrorCode status = U_ZERO_ERROR;
    const auto result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (result == UCOL_EQUAL)
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return result == UCOL_LESS ? -1 : 1;
}

} // namespace lumaro::text

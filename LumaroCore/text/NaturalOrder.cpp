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
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getDefault(), status));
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

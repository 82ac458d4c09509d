#include "text/Localization.h"

#include <libintl.h>

namespace lumaro::text {

namespace {
constexpr const char* coreDomain = "lumaro-core";
}

std::string localized(const char* french) { return dgettext(coreDomain, french); }

std::string localizedPlural(const char* singular, const char* plural, unsigned long count)
{
    return dngettext(coreDomain, singular, plural, count);
}

} // namespace lumaro::text

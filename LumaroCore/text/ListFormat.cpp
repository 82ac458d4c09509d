/*
 * Has ICU's list formatter for the locale combine the names, going from UTF-8 to ICU strings and
 * back. An ICU error, whether in making the formatter or in using it, leads to plainJoin over the
 * original names, so the caller still gets a text.
 */
#include "text/ListFormat.h"

#include "text/IcuLocale.h"
#include "text/IcuString.h"

#include <unicode/listformatter.h>

#include <memory>

namespace lumaro::text {

using icu_support::EmptyLocale;
using icu_support::icuLocale;
using icu_support::toIcu;
using icu_support::toUtf8;

namespace {

std::string plainJoin(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

} // namespace

std::string formatList(const std::vector<std::string>& names, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(
        icuLocale(locale, EmptyLocale::processDefault), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    if (U_FAILURE(status) || !formatter)
        return plainJoin(names);
    std::vector<icu::UnicodeString> items;
    items.reserve(names.size());
    for (const auto& name : names)
        items.push_back(toIcu(name));
    icu::UnicodeString out;
    // The formatter takes a pointer and a count, which is why the converted names sit in one
    // contiguous vector.
    formatter->format(items.data(), static_cast<int32_t>(items.size()), out, status);
    return U_FAILURE(status) ? plainJoin(names) : toUtf8(out);
}

} // namespace lumaro::text

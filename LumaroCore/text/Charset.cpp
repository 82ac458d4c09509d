/*
 * Converts bytes to UTF-8 in two hops, through ICU's UTF-16 units. Each hop calls ICU twice, first
 * without a buffer to learn the length, then to fill one of that size. Any real ICU failure along
 * the way gives nullopt, never partial text.
 */
#include "text/Charset.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

namespace lumaro::text {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

} // namespace

std::optional<std::string> decodeCharset(std::string_view bytes, std::string_view charset)
{
    UErrorCode status = U_ZERO_ERROR;
    // ucnv_open needs a terminated string, which a string_view does not guarantee.
    const std::string name(charset);
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter)
        return std::nullopt;
    // Stop at the first unmapped or illegal sequence rather than substituting.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Tested only after the converter has opened, so an unknown charset fails even with no bytes.
    if (bytes.empty())
        return std::string();
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX / 2))
        return std::nullopt;

    const auto length = static_cast<int32_t>(bytes.size());
    // With no room to write, U_BUFFER_OVERFLOW_ERROR is the expected result here and the length is
    // still valid. The byte E9 in ISO-8859-1 needs 1 unit, then 2 bytes of UTF-8.
    const int32_t needed = ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    // The overflow counts as a failure, and ICU functions do nothing when handed a failed status.
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    std::vector<UChar> units(static_cast<std::size_t>(needed) + 1);
    const int32_t unitCount = ucnv_toUChars(
        converter.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(), length, &status);
    if (U_FAILURE(status))
        return std::nullopt;

    int32_t utf8Length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &utf8Length, units.data(), unitCount, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    std::string out(static_cast<std::size_t>(utf8Length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), utf8Length, nullptr, units.data(), unitCount, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return std::nullopt;
    return out;
}

} // namespace lumaro::text

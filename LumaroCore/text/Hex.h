// The value of one hexadecimal digit, for the decoders of escaped text (percent escapes,
// quoted-printable, identifiers).
#pragma once

namespace lumaro::text {

// 0 to 15, or -1 when the character is not a hexadecimal digit.
[[nodiscard]] constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace lumaro::text

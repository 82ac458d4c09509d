// Transfer encodings (base64, quoted-printable) and the charsets of e-mail text.

#include "extraction/EmailSummarizer.h"

#include "text/Charset.h"
#include "text/Hex.h"
#include "text/Unicode.h"

#include <array>
#include <cstdint>

namespace lumaro {

namespace {

// 0-63 for the base64 alphabet, -1 for every other byte.
const std::array<std::int8_t, 256>& base64Values()
{
    // Built once, on first use. The fill with -1 is needed because a zeroed entry would read as
    // 'A', whose value is 0.
    static const std::array<std::int8_t, 256> table = [] {
        std::array<std::int8_t, 256> values {};
        values.fill(-1);
        const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t i = 0; i < alphabet.size(); ++i)
            values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
        return values;
    }();
    return table;
}


std::string latin1(std::string_view bytes)
{
    // Every byte is defined in ISO Latin-1, so this cannot fail.
    return text::decodeCharset(bytes, "ISO-8859-1").value_or(text::repairedUtf8(bytes));
}

} // namespace

EmailSummarizer::Bytes EmailSummarizer::decodeBase64(std::string_view text)
{
    // Line breaks, white space and stray characters are skipped; padding ends the data.
    const auto& values = base64Values();
    Bytes out;
    // Four characters give three bytes; the extra 3 leaves room for the rounding and an unfinished
    // last group.
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t accumulator = 0;
    int sextets = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0)
            continue;
        // Each character adds six low bits. "TWFu" has the values 19, 22, 5 and 46, which make
        // 0x4D616E, and the three shifts below take out "Man".
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        if (++sextets == 4) {
            out.push_back(static_cast<char>((accumulator >> 16) & 0xFF));
            out.push_back(static_cast<char>((accumulator >> 8) & 0xFF));
            out.push_back(static_cast<char>(accumulator & 0xFF));
            accumulator = 0;
            sextets = 0;
        }
    }
    // An unfinished group holds 12 or 18 bits, so the shifts drop the 4 or 2 spare low bits.
    // "TQ==" gives 1232, and 1232 >> 4 is 77, 'M'. A single leftover character discards the whole
    // result, including the groups already decoded.
    switch (sextets) {
    case 1:
        // Six bits cannot spell a byte: the text is not base64.
        return {};
    case 2:
        out.push_back(static_cast<char>((accumulator >> 4) & 0xFF));
        break;
    case 3:
        out.push_back(static_cast<char>((accumulator >> 10) & 0xFF));
        out.push_back(static_cast<char>((accumulator >> 2) & 0xFF));
        break;
    default:
        break;
    }
    return out;
}

EmailSummarizer::Bytes EmailSummarizer::decodeQuotedPrintable(std::string_view text, bool underscoreAsSpace)
{
    Bytes out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Encoded words write a space as an underscore, while bodies pass false and keep it. A
        // real underscore in a word arrives as "=5F" and is handled further down.
        if (underscoreAsSpace && c == '_') {
            out.push_back(' ');
            continue;
        }
        if (c != '=') {
            out.push_back(c);
            continue;
        }
        // "=C3=A9" becomes the two bytes C3 and A9. The result is raw bytes, so the charset is
        // applied afterwards by decodeCharset.
        if (i + 2 < text.size() && text::hexDigitValue(text[i + 1]) >= 0 && text::hexDigitValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(text::hexDigitValue(text[i + 1]) * 16 + text::hexDigitValue(text[i + 2])));
            i += 2;
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            // An equals sign at the end of a line is a soft break: it and the line break vanish,
            // joining the two lines.
            i += 1;
        } else if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
        } else {
            // A stray '=' is kept, and the characters after it are read as usual, so damaged input
            // loses no text.
            out.push_back(c);
        }
    }
    return out;
}

std::string EmailSummarizer::decodeCharset(std::string_view bytes, std::string_view charset)
{
    // Names not listed below, unknown ones included, are tried as UTF-8 and then read as Latin-1,
    // so a wrong label still gives text. Only the windows-1252 branch can leave decoded empty,
    // which leads to the repaired UTF-8 at the end.
    const std::string name = text::lowercased(charset);
    std::optional<std::string> decoded;
    if (name == "iso-8859-1" || name == "latin1" || name == "latin-1")
        decoded = latin1(bytes);
    else if (name == "windows-1252" || name == "cp1252")
        decoded = text::decodeCharset(bytes, "windows-1252");
    else if (text::isValidUtf8(bytes))
        decoded = std::string(bytes);
    else
        decoded = latin1(bytes);
    return decoded ? std::move(*decoded) : text::repairedUtf8(bytes);
}

std::string EmailSummarizer::decodeHead(std::string_view bytes)
{
    if (text::isValidUtf8(bytes))
        return std::string(bytes);
    // A shorter head was not cut by the limit, so its invalid bytes mean another charset and it
    // goes straight to Latin-1.
    if (bytes.size() >= maxHeadBytes) {
        // The read limit may have cut the last character: drop its incomplete start only.
        std::size_t end = bytes.size();
        // Steps back over at most three continuation bytes, so that end - 1 is where the last
        // character should begin.
        while (
            end > 0 && bytes.size() - end < 3 && (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80)
            --end;
        if (end > 0) {
            const auto lead = static_cast<unsigned char>(bytes[end - 1]);
            const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            const std::string_view whole = bytes.substr(0, end - 1);
            // A head ending in E2 82 has a lead byte that expects 3 bytes but only 2 are there, so
            // both are dropped. If the last character is complete, or the rest is invalid too, the
            // fault lies elsewhere and Latin-1 is used.
            if (expected > bytes.size() - (end - 1) && text::isValidUtf8(whole))
                return std::string(whole);
        }
    }
    return latin1(bytes);
}

} // namespace lumaro

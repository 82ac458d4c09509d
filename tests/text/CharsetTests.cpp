/*
 * Runs decodeCharset over a table of bytes, charset names and expected UTF-8. A nullopt expects
 * the whole conversion to be refused, not partial or substituted text.
 */
#include "text/Charset.h"

#include <gtest/gtest.h>

using namespace lumaro::text;

TEST(Charset, DecodesLegacyCharsetsIntoUtf8)
{
    struct Case {
        const char* label;
        std::string bytes;
        const char* charset;
        std::optional<std::string> expected;
    };
    // Byte 0x80 tells the two Western charsets apart: a control character in ISO-8859-1, the euro
    // sign in windows-1252. Empty input must give an empty string, which differs from a failure.
    const Case cases[] = {
        { "latin-1 e-acute", "caf\xE9", "ISO-8859-1", "caf\xC3\xA9" },
        { "latin-1 C1 control stays a control", "\x80", "ISO-8859-1", "\xC2\x80" },
        { "windows-1252 euro and quotes", "\x80 \x93x\x94", "windows-1252",
            "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D" },
        { "windows-1252 undefined byte is a C1 control", "a\x81", "windows-1252", "a\xC2\x81" },
        { "byte outside US-ASCII fails", "a\x80", "US-ASCII", std::nullopt },
        { "broken Shift_JIS fails", "\x82", "Shift_JIS", std::nullopt },
        { "utf-8 passes through", "\xC3\xA9t\xC3\xA9", "UTF-8", "\xC3\xA9t\xC3\xA9" },
        { "broken utf-8 fails", "\xC3(", "UTF-8", std::nullopt },
        { "unknown charset fails", "abc", "x-no-such-charset", std::nullopt },
        { "empty bytes", "", "ISO-8859-1", "" },
    };
    for (const auto& c : cases) {
        // Adds the row's label to a failure message.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decodeCharset(c.bytes, c.charset), c.expected);
    }
}

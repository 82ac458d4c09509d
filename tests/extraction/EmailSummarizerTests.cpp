/*
 * Follows a mail message from raw bytes to its summary. The helpers are tested first: headers,
 * encoded words, dates, transfer encodings, charsets and multipart splitting. Then readMessage is
 * run on whole files, where these steps build on each other, and finally summarize, which puts
 * sender and date lines before the body. Malformed content must degrade to a partial or empty
 * result; only a file that can't be read throws. Expected strings spell UTF-8 as byte escapes,
 * because many inputs are deliberately in another encoding.
 */
#include "extraction/EmailSummarizer.h"
#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "platform/FileDates.h"
#include "support/FileTestHelpers.h"
#include "support/TemporaryFolder.h"
#include "text/Dates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <sys/stat.h>

using namespace lumaro;
using Lines = std::vector<std::string>;

namespace {

// The message with its line feeds turned into CR LF, the form mail servers write.
std::string crlf(std::string_view lf)
{
    // Expects bare line feeds. A CR LF already in the input would come out as CR CR LF.
    std::string out;
    for (const char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

using lumaro::testing::TemporaryFolder;
using lumaro::testing::writeFile;

// Reads the message in both line-break forms; both must agree.
EmailSummarizer::Message readBothForms(std::string_view lfMessage)
{
    TemporaryFolder folder;
    const auto lf = EmailSummarizer::readMessage(writeFile(folder, "lf.eml", lfMessage));
    const auto crlfForm = EmailSummarizer::readMessage(writeFile(folder, "crlf.eml", crlf(lfMessage)));
    // An EXPECT, since a function that returns a value can't use ASSERT. The caller then checks
    // the LF result, which stands for both forms when they agree.
    EXPECT_EQ(lf, crlfForm) << "LF and CR LF forms differ";
    return lf;
}

// The fixed locale and zone make the text the same on every machine, so a wrong offset shows up as
// a wrong hour.
std::string utc(std::chrono::system_clock::time_point when)
{
    return text::formatDate(when, "yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "UTC");
}

} // namespace

TEST(EmailHeaders, UnfoldsAndKeepsTheLastOfARepeatedName)
{
    // Names compare without regard to case, so "subject" replaces "SUBJECT" and its continuation
    // lines join it with single spaces. A line without a colon ends the current header, which is
    // why "dropped" belongs to nothing. Only the first colon separates, so "To:x:y" keeps "x:y".
    const auto headers = EmailSummarizer::parseHeaders(
        "SUBJECT: first\r\nFrom: a@b.fr\r\nsubject:  Second\r\n\tpart \r\n  three\r\n"
        " orphan continuation?\r\nno colon here\r\n\tdropped\r\nX-Empty:\r\nTo:x:y");
    EXPECT_EQ(headers.at("subject"), "Second part three orphan continuation?");
    EXPECT_EQ(headers.at("from"), "a@b.fr");
    EXPECT_EQ(headers.at("x-empty"), "");
    EXPECT_EQ(headers.at("to"), "x:y");
    EXPECT_EQ(headers.size(), 4U);
    // A continuation before any header has nothing to continue.
    EXPECT_TRUE(EmailSummarizer::parseHeaders(" leading\nA: 1").contains("a"));
    // The stray first line is discarded without spoiling the header after it.
    EXPECT_EQ(EmailSummarizer::parseHeaders(" leading\nA: 1").size(), 1U);
}

TEST(EmailHeaders, DecodesEncodedWords)
{
    struct Case {
        const char* label;
        const char* value;
        const char* expected;
    };
    // White space between two encoded words is dropped, but next to plain text it stays. A word
    // whose form is broken or whose encoding letter is unknown is kept as written, whereas a
    // well-formed word with undecodable base64 disappears, so that "A" and "B" meet. With an
    // unknown charset UTF-8 is tried first and Latin-1 taken if that fails.
    const Case cases[] = {
        { "no encoded word", "Plain =? text", "Plain =? text" },
        { "utf-8 base64", "=?UTF-8?B?RmFjdHVyZSBkJ8OpdMOp?=", "Facture d'\xC3\xA9t\xC3\xA9" },
        { "latin-1 Q with underscores", "=?ISO-8859-1?Q?Relev=E9_de_compte?=", "Relev\xC3\xA9 de compte" },
        { "lower-case letters", "=?utf-8?q?caf=C3=A9?=", "caf\xC3\xA9" },
        { "space between two words dropped", "=?UTF-8?Q?Bon?= =?UTF-8?Q?jour?=", "Bonjour" },
        { "plain text before a word kept", "Re: =?UTF-8?Q?r=C3=A9union?= demain",
            "Re: r\xC3\xA9union demain" },
        { "windows-1252 quotes", "=?windows-1252?Q?=93ok=94?=", "\xE2\x80\x9Cok\xE2\x80\x9D" },
        { "unknown charset read as utf-8", "=?x-unknown?Q?=C3=A9?=", "\xC3\xA9" },
        { "unknown charset not utf-8 read as latin-1", "=?x-unknown?Q?=E9?=", "\xC3\xA9" },
        { "broken base64 gives nothing", "A=?UTF-8?B?Q?=B", "AB" },
        { "unterminated word left as is", "=?UTF-8?Q?open", "=?UTF-8?Q?open" },
        { "unknown encoding letter left as is", "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?=" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EmailSummarizer::decodeEncodedWords(c.value), c.expected);
    }
}

TEST(EmailHeaders, TakesTheSendersNameOrAddress)
{
    struct Case {
        const char* label;
        const char* value;
        std::optional<std::string> expected;
    };
    // An empty quoted name falls back to the address. Two outcomes are easy to confuse: a blank
    // value has no name and gives nullopt, while "<>" gives an empty string that is present. The
    // single quotes around a whole name go, but the apostrophe in "d'Epargne" stays.
    const Case cases[] = {
        { "quoted name with a comma", "\"Dupont, Jean\" <jean.dupont@example.fr>", "Dupont, Jean" },
        { "single quotes", "'Marie' <marie@example.fr>", "Marie" },
        { "unquoted name", "Caisse d'Epargne <info@ce.fr>", "Caisse d'Epargne" },
        { "encoded name", "=?UTF-8?Q?Ren=C3=A9e_Martin?= <renee@example.fr>",
            "Ren\xC3\xA9"
            "e Martin" },
        { "address only", "  <billing@example.com> ", "billing@example.com" },
        { "empty quoted name", "\"\" <x@example.com>", "x@example.com" },
        { "unclosed bracket", "<x@example.com", "x@example.com" },
        { "no brackets", "  bob@example.com  ", "bob@example.com" },
        { "empty", "   ", std::nullopt },
        { "empty brackets", "<>", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EmailSummarizer::displayName(c.value), c.expected);
    }
}

TEST(EmailHeaders, ReadsParametersQuotedOrNot)
{
    // The boundary holds an equals sign of its own, so the value can't be found by splitting at
    // each one. Spaces around the equals sign and the semicolon are not part of name or value.
    const std::string_view type = "multipart/mixed; BOUNDARY=\"----=_Part_42.a\"; charset = iso-8859-1 ;x=1";
    EXPECT_EQ(EmailSummarizer::parameter("boundary", type), "----=_Part_42.a");
    EXPECT_EQ(EmailSummarizer::parameter("charset", type), "iso-8859-1");
    EXPECT_EQ(EmailSummarizer::parameter("x", type), "1");
    EXPECT_EQ(EmailSummarizer::parameter("name", type), std::nullopt);
    // An empty value counts as missing. A multipart message with an empty boundary is therefore
    // read as a single body.
    EXPECT_EQ(EmailSummarizer::parameter("charset", "text/plain; charset=\"\""), std::nullopt);
}

TEST(EmailDates, ParsesTheMessageDateForms)
{
    struct Case {
        const char* label;
        const char* value;
        std::optional<std::string> expected;
    };
    // The whole value must match once comments are removed, so trailing words refuse it. Offsets
    // are taken off to reach UTC: 10:00 at +0200 is 08:00, at -0700 it is 17:00, and EST, five
    // hours behind, gives 15:00. A two-digit year is refused instead of being guessed.
    const Case cases[] = {
        { "weekday and offset", "Mon, 5 Oct 2026 10:00:00 +0200", "2026-10-05 08:00:00" },
        { "zone comment", "Mon, 5 Oct 2026 10:00:00 +0200 (CEST)", "2026-10-05 08:00:00" },
        { "comment inside", "Mon, 5 Oct 2026 (note) 10:00:00 -0700", "2026-10-05 17:00:00" },
        { "no weekday, two-digit day", "05 Oct 2026 10:00:00 -0700", "2026-10-05 17:00:00" },
        { "no seconds", "Mon, 5 Oct 2026 10:30 +0100", "2026-10-05 09:30:00" },
        { "no weekday, no seconds", "5 Oct 2026 10:30 +0100", "2026-10-05 09:30:00" },
        { "zone name", "Mon, 5 Oct 2026 10:00:00 GMT", "2026-10-05 10:00:00" },
        { "zone name, no weekday", "5 Oct 2026 10:00:00 EST", "2026-10-05 15:00:00" },
        { "surrounding space", "  Mon, 5 Oct 2026 10:00:00 +0000  ", "2026-10-05 10:00:00" },
        { "trailing words", "Mon, 5 Oct 2026 10:00:00 +0000 later", std::nullopt },
        { "hour out of range", "Mon, 5 Oct 2026 25:00:00 +0200", std::nullopt },
        { "two-digit year", "Mon, 5 Oct 26 10:00:00 +0200", std::nullopt },
        { "French", "lundi 5 octobre 2026", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto date = EmailSummarizer::parseDate(c.value);
        // Turns the time into text but keeps "no date" as nullopt, so one comparison serves both
        // outcomes.
        EXPECT_EQ(date ? std::optional(utc(*date)) : std::nullopt, c.expected);
    }
}

TEST(EmailEncodings, DecodesBase64Leniently)
{
    struct Case {
        const char* label;
        const char* text;
        const char* expected;
    };
    // Characters outside the alphabet are skipped and padding may be absent. A single leftover
    // sextet holds six bits, too few for a byte, and then the result is empty: "Qm9uj" does not
    // give the "Bon" that its first four characters encode.
    const Case cases[] = {
        { "padded", "Qm9uam91cg==", "Bonjour" },
        { "padding missing", "Qm9uam91cg", "Bonjour" },
        { "line breaks and spaces", "Qm9u\r\nam91\n cg==\r\n", "Bonjour" },
        { "stray characters skipped", "Qm9u*am91#cg", "Bonjour" },
        { "one sextet left cannot decode", "Qm9uj", "" },
        { "empty", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EmailSummarizer::decodeBase64(c.text), c.expected);
    }
}

TEST(EmailEncodings, DecodesQuotedPrintable)
{
    struct Case {
        const char* label;
        const char* text;
        bool underscore;
        const char* expected;
    };
    // An equals sign that starts neither a hex pair nor a line break is kept as it stands, so
    // sloppy text loses nothing. The underscore rule belongs to encoded words in headers; in a
    // body an underscore is an ordinary character.
    const Case cases[] = {
        { "hex bytes either case", "caf=E9 =c3=a9", false, "caf\xE9 \xC3\xA9" },
        { "soft break LF", "Bon=\njour", false, "Bonjour" },
        { "soft break CR LF", "Bon=\r\njour", false, "Bonjour" },
        { "lone equals before a non-hex character", "a=Zb = c", false, "a=Zb = c" },
        { "single hex digit at the end", "x=4", false, "x=4" },
        { "equals at the very end", "x=", false, "x=" },
        { "underscore rule on", "a_b", true, "a b" },
        { "underscore rule off", "a_b", false, "a_b" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The result is still in the sender's charset: "caf=E9" gives the raw byte 0xE9.
        // Conversion to UTF-8 is a separate step that must come after this one.
        EXPECT_EQ(EmailSummarizer::decodeQuotedPrintable(c.text, c.underscore), c.expected);
    }
}

TEST(EmailEncodings, DecodesTheListedCharsets)
{
    EXPECT_EQ(EmailSummarizer::decodeCharset("\xE9t\xE9", "ISO-8859-1"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(EmailSummarizer::decodeCharset("\xE9", "Latin1"), "\xC3\xA9");
    // Byte 0x80 separates the two charsets: Latin-1 makes it the control character U+0080,
    // windows-1252 the euro sign.
    EXPECT_EQ(EmailSummarizer::decodeCharset("\x80", "latin-1"), "\xC2\x80");
    EXPECT_EQ(EmailSummarizer::decodeCharset("\x80\xE9", "CP1252"), "\xE2\x82\xAC\xC3\xA9");
    // The five bytes windows-1252 leaves undefined stay C1 controls, as in ISO Latin-1.
    EXPECT_EQ(EmailSummarizer::decodeCharset("a\x81", "windows-1252"), "a\xC2\x81");
    EXPECT_EQ(EmailSummarizer::decodeCharset("\xC3\xA9", "utf-8"), "\xC3\xA9");
    // A wrong declaration is tolerated: a lone 0xE9 is not valid UTF-8, so it is read as Latin-1.
    EXPECT_EQ(EmailSummarizer::decodeCharset("\xE9", "UTF-8"), "\xC3\xA9");
    // KOI8-R is not among the supported charsets, so the byte takes its Latin-1 meaning instead of
    // the Cyrillic letter it has there.
    EXPECT_EQ(EmailSummarizer::decodeCharset("\xE9", "koi8-r"), "\xC3\xA9");
}

TEST(EmailMultipart, SplitsAtTheBoundary)
{
    // Mixes LF and CR LF within one body. The preamble is skipped and "--b=1--" ends the search,
    // so the delimiter that comes after the epilogue opens no further part.
    const std::string body = "preamble\n--b=1\nContent-Type: text/plain\n\nfirst\n--b=1\r\n\r\nsecond\r\n"
                             "--b=1\nX: y\n--b=1--\nepilogue\n--b=1\nignored\n";
    const auto parts = EmailSummarizer::splitMultipart(body, "b=1");
    ASSERT_EQ(parts.size(), 3U);
    EXPECT_EQ(parts[0].headers.at("content-type"), "text/plain");
    // The line break before a delimiter stays with the part. Later line cleaning removes it.
    EXPECT_EQ(parts[0].body, "first\n");
    EXPECT_TRUE(parts[1].headers.empty());
    EXPECT_EQ(parts[1].body, "second\r\n");
    EXPECT_EQ(parts[2].headers.at("x"), "y");
    // The delimiter follows the header directly, without a blank line, so this part has headers
    // and no body.
    EXPECT_EQ(parts[2].body, "");
    EXPECT_TRUE(EmailSummarizer::splitMultipart("no delimiter at all", "b=1").empty());
}

TEST(EmailMessage, ReadsFoldedEncodedSubjectsAndSender)
{
    const auto message = readBothForms("From: \"Dupont, Jean\" <jean@example.fr>\n"
                                       "Subject: =?UTF-8?B?RmFjdHVyZSBk?=\n"
                                       " =?ISO-8859-1?Q?=E9cembre?=\n"
                                       "Date: Mon, 5 Oct 2026 10:00:00 +0200 (CEST)\n"
                                       "\n"
                                       "Bonjour,\n");
    // Unfolding leaves a space between the two encoded words and decoding then drops it, so the
    // halves meet inside the word. The literal is split because the "c" after \xA9 is a hex digit
    // and would be read as part of the escape.
    EXPECT_EQ(message.subject,
        "Facture d\xC3\xA9"
        "cembre");
    EXPECT_EQ(message.from, "Dupont, Jean");
    // The header text is kept unparsed, comment included, because the summary shows it as the
    // sender wrote it.
    EXPECT_EQ(message.dateHeader, "Mon, 5 Oct 2026 10:00:00 +0200 (CEST)");
    ASSERT_TRUE(message.date);
    EXPECT_EQ(utc(*message.date), "2026-10-05 08:00:00");
    EXPECT_EQ(message.body, Lines({ "Bonjour," }));
}

TEST(EmailMessage, DecodesSinglePartBodies)
{
    struct Case {
        const char* label;
        std::string message;
        Lines expected;
    };
    // The transfer encoding is undone first, then the charset, and tags are stripped last. The
    // soft break in "relev=" must therefore be joined before =E9 becomes "é". Only a few entities
    // are decoded, so "&eacute;" stays, while "&amp;lt;" ends as "<". Undecodable base64 gives an
    // empty body, but an unknown encoding leaves the text as it was.
    const Case cases[] = {
        { "quoted-printable windows-1252 with a soft break",
            "Content-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: quoted-printable\n\n"
            "Ch=E8re cliente, votre relev=\n=E9 est pr=EAt =80 50.\nLe total =3D 5 =Z fin\n",
            { "Ch\xC3\xA8re cliente, votre relev\xC3\xA9 est pr\xC3\xAAt \xE2\x82\xAC 50.",
                "Le total = 5 =Z fin" } },
        { "base64 utf-8 broken over lines, padding missing",
            "Content-Type: text/plain; charset=\"utf-8\"\nContent-Transfer-Encoding: BASE64 \n\n"
            "UsOpdW5pb24gZGUg\nbHVuZGk\n",
            { "R\xC3\xA9union de lundi" } },
        { "base64 that does not decode", "Content-Transfer-Encoding: base64\n\nQ\n", {} },
        { "html only",
            "Content-Type: text/html; charset=utf-8\n\n<html><head><style>p{color:red}</style>"
            "<script>var x = 1;</script></head><body><p>Caf&eacute; &amp; th&#39;&nbsp;&quot;ok&quot;</p>\n"
            "<p>&amp;lt;b&amp;gt;</p></body></html>\n",
            { "Caf&eacute; & th' \"ok\"", "<b>" } },
        { "non-text type read as text", "Content-Type: application/octet-stream\n\nraw text\n",
            { "raw text" } },
        { "unknown encoding left as read", "Content-Transfer-Encoding: x-uuencode\n\n=E9 stays\n",
            { "=E9 stays" } },
        { "headers without a body", "Subject: only headers\nFrom: a@b.fr\n", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(readBothForms(c.message).body, c.expected);
    }
}

TEST(EmailMessage, ChoosesTheTextPartOfMultipartBodies)
{
    const std::string alternative = "Content-Type: multipart/alternative; boundary=\"alt=1\"\n\n"
                                    "--alt=1\nContent-Type: text/plain; charset=utf-8\n\nTexte brut\n"
                                    "--alt=1\nContent-Type: text/html\n\n<p>Texte HTML</p>\n--alt=1--\n";
    struct Case {
        const char* label;
        std::string message;
        Lines expected;
    };
    // Plain text is preferred to HTML, and a part marked as an attachment is passed over even if
    // it is text. A part without a content type counts as text. In "Bonjour  Marie" one space
    // comes from the source and the other replaces the <b> tag. When no part qualifies, the body
    // is empty and the image bytes are not shown as text.
    const Case cases[] = {
        { "plain preferred over html", alternative, { "Texte brut" } },
        { "html alone",
            "Content-Type: multipart/alternative; boundary=x\n\n--x\nContent-Type: text/html\n\n"
            "<div>Bonjour <b>Marie</b></div>\n--x--\n",
            { "Bonjour  Marie" } },
        { "attached text skipped for a later inline part",
            "Content-Type: multipart/mixed; boundary=x\n\n--x\nContent-Type: text/plain\n"
            "Content-Disposition: ATTACHMENT; filename=a.txt\n\nattached\n--x\nContent-Disposition: "
            "inline\n\n"
            "inline text\n--x--\n",
            { "inline text" } },
        { "part without content type is utf-8 text",
            "Content-Type: multipart/mixed; boundary=x\n\n--x\n\nd\xC3\xA9j\xC3\xA0 vu\n--x--\n",
            { "d\xC3\xA9j\xC3\xA0 vu" } },
        { "mixed holding an alternative and an attachment",
            "Content-Type: multipart/mixed; boundary=\"mix\"\n\n--mix\n"
                + alternative.substr(0, alternative.find("\n\n")) + "\n\n"
                + alternative.substr(alternative.find("\n\n") + 2)
                + "--mix\nContent-Type: application/pdf; name=f.pdf\nContent-Disposition: attachment\n"
                  "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n--mix--\n",
            { "Texte brut" } },
        { "no text part at all",
            "Content-Type: multipart/mixed; boundary=x\n\n--x\nContent-Type: image/png\n\nPNG\n--x--\n", {} },
        { "multipart without a boundary is read as one body", "Content-Type: multipart/mixed\n\nplain body\n",
            { "plain body" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(readBothForms(c.message).body, c.expected);
    }
}

TEST(EmailMessage, SearchesNestedPartsFourLevelsDeep)
{
    // Each level wraps the one below it in a multipart of its own boundary.
    const auto nested = [](int levels) {
        std::string content = "Content-Type: text/plain\n\nprofond\n";
        // Counting down wraps from the inside out, so level1 ends up outermost. Separate boundary
        // names stop an outer split from cutting at an inner delimiter.
        for (int level = levels; level >= 1; --level) {
            const std::string boundary = "level" + std::to_string(level);
            content = "Content-Type: multipart/mixed; boundary=" + boundary + "\n\n--" + boundary + "\n"
                + content + "--" + boundary + "--\n";
        }
        return content;
    };
    EXPECT_EQ(readBothForms(nested(4)).body, Lines({ "profond" }));
    // The fifth level is not searched. The text is then left out without an error.
    EXPECT_EQ(readBothForms(nested(5)).body, Lines());
}

TEST(EmailMessage, CapsTheBodyAtFortyLines)
{
    std::string message = "Subject: long\n\n";
    // A blank line follows each of the 45 lines, so the cap of 40 can only come out right if
    // blanks are dropped before counting.
    for (int line = 1; line <= 45; ++line)
        message += "  line " + std::to_string(line) + "  \n\n";
    const auto body = readBothForms(message).body;
    ASSERT_EQ(body.size(), 40U);
    EXPECT_EQ(body.front(), "line 1");
    EXPECT_EQ(body.back(), "line 40");
}

TEST(EmailMessage, ReadsOnlyTheFirst256KiB)
{
    TemporaryFolder folder;
    // 300 KB: the end marker lies past the read limit and must not be seen.
    std::string message = "Subject: big\n\n";
    // Goes past 300 * 1024 = 307,200 bytes, while reading stops at 256 * 1024 = 262,144, so the
    // marker added next is out of reach.
    while (message.size() < 300 * 1024)
        message += "filler line of the message\n";
    message += "END MARKER\n";
    const auto big = EmailSummarizer::readHead(writeFile(folder, "big.eml", message));
    // The text is pure ASCII, so no character is split at the limit and the full count is
    // returned.
    EXPECT_EQ(big.size(), EmailSummarizer::maxHeadBytes);
    EXPECT_EQ(big.find("END MARKER"), std::string::npos);
    // The 40 lines come from the body cap, which is reached long before the read limit.
    EXPECT_EQ(EmailSummarizer::readMessage(folder.path() / "big.eml").body.size(), 40U);

    // A character cut by the limit is dropped; the rest stays UTF-8, not Latin-1.
    std::string cut = "Subject: =?UTF-8?Q?d=C3=A9j=C3=A0?=\n\n\xC3\xA9t\xC3\xA9\n";
    // Leaves room for one more byte under the limit. The euro sign takes three, so only its 0xE2
    // is read.
    while (cut.size() < EmailSummarizer::maxHeadBytes - 1)
        cut += 'x';
    cut += "\xE2\x82\xAC tail";
    const auto head = EmailSummarizer::readHead(writeFile(folder, "cut.eml", cut));
    EXPECT_EQ(head.size(), EmailSummarizer::maxHeadBytes - 1);
    EXPECT_EQ(head.back(), 'x');
    // If the split character made the head invalid UTF-8, the whole of it would be read as Latin-1
    // and each "é" here would become two characters.
    EXPECT_EQ(EmailSummarizer::readMessage(folder.path() / "cut.eml").body.front(), "\xC3\xA9t\xC3\xA9");
}

TEST(EmailMessage, ReadsLatin1FilesAndCutCharacters)
{
    struct Case {
        const char* label;
        std::string bytes;
        std::string expected;
    };
    // A file shorter than the limit was not cut by reading, so an incomplete character at its end
    // is real data. It makes the file Latin-1: 0xC3 becomes U+00C3, written C3 83.
    const Case cases[] = {
        { "utf-8", "caf\xC3\xA9", "caf\xC3\xA9" },
        { "latin-1", "caf\xE9", "caf\xC3\xA9" },
        { "short file ending in a cut character is latin-1", "caf\xC3", "caf\xC3\x83" },
        { "empty", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EmailSummarizer::decodeHead(c.bytes), c.expected);
    }
    // At the limit, cuts after one, two and three bytes of a four-byte character.
    for (std::size_t kept = 1; kept <= 3; ++kept) {
        SCOPED_TRACE(kept);
        // Filler and partial character together are exactly as long as the limit, which is what
        // makes decodeHead treat the tail as cut. One to three bytes are then dropped and the
        // filler returns unchanged.
        std::string bytes(EmailSummarizer::maxHeadBytes - kept, 'a');
        bytes += std::string_view("\xF0\x9F\x98\x80", kept);
        EXPECT_EQ(EmailSummarizer::decodeHead(bytes), std::string(EmailSummarizer::maxHeadBytes - kept, 'a'));
    }
    // At the limit, Latin-1 text elsewhere still makes the whole file Latin-1.
    std::string latin(EmailSummarizer::maxHeadBytes - 1, 'a');
    // 0xE9 before an "a" is invalid UTF-8 at the very start, where no cut can explain it. The
    // incomplete tail must not hide that.
    latin[0] = '\xE9';
    latin += '\xC3';
    EXPECT_EQ(EmailSummarizer::decodeHead(latin).substr(0, 2), "\xC3\xA9");
}

TEST(EmailMessage, DegradesOnMalformedInput)
{
    struct Case {
        const char* label;
        std::string message;
        std::optional<std::string> subject;
        Lines body;
    };
    // The junk string needs an explicit length because it contains NUL bytes; its last NUL is kept
    // as a one-character line, not dropped as blank. Without a blank line the headers still count
    // but there is no body. In the broken subject the first word gives nothing and the second a
    // lone 0xC3, which falls back to Latin-1. A part that is never closed runs to the end of the
    // file.
    const Case cases[] = {
        { "no header end", "Subject: lost\nFrom: a@b.fr\nno blank line follows", "lost", {} },
        { "empty file", "", std::nullopt, {} },
        { "binary junk", std::string("\x00\xFF\xFE\x01:\x80\n\n\x00", 9), std::nullopt,
            { std::string(1, '\0') } },
        { "broken encoded word", "Subject: =?UTF-8?B?@@@?= =?UTF-8?Q?=C3?=\n\nbody\n", "\xC3\x83",
            { "body" } },
        { "broken boundary", "Content-Type: multipart/mixed; boundary=\"\"\n\n--\n\ntext\n", std::nullopt,
            { "--", "text" } },
        { "unterminated multipart",
            "Content-Type: multipart/mixed; boundary=z\n\n--z\nContent-Type: text/plain\n\ncut", std::nullopt,
            { "cut" } },
        { "nothing after the boundary", "Content-Type: multipart/mixed; boundary=z\n\n--z", std::nullopt,
            {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto message = readBothForms(c.message);
        EXPECT_EQ(message.subject, c.subject);
        EXPECT_EQ(message.body, c.body);
    }
}

TEST(EmailMessage, SurvivesCorruptedMessages)
{
    // One mixed message, then copies of it with a few bytes overwritten and cut short: each must
    // read to some result, never crash (the sanitizers watch).
    const std::string original = crlf("From: \"Roux, A.\" <a@example.fr>\n"
                                      "Subject: =?ISO-8859-1?Q?Re=E7u?= =?UTF-8?B?IGTDqWrDoA==?=\n"
                                      "Date: Mon, 5 Oct 2026 10:00 +0200 (CEST)\n"
                                      "Content-Type: multipart/mixed; boundary=\"m=1\"\n\n"
                                      "--m=1\nContent-Type: multipart/alternative; boundary=a\n\n"
                                      "--a\nContent-Type: text/plain; charset=windows-1252\n"
                                      "Content-Transfer-Encoding: quoted-printable\n\nRe=E7u=\n le 5\n"
                                      "--a\nContent-Type: text/html\nContent-Transfer-Encoding: base64\n\n"
                                      "PHA+UmXDp3U8L3A+\n--a--\n"
                                      "--m=1\nContent-Disposition: attachment\n\nfile\n--m=1--\n");
    TemporaryFolder folder;
    // The fixed seed and the generator, whose output the standard defines, repeat the same 200
    // messages on each run, so a failure can be reproduced.
    std::mt19937 random(20261005);
    // Overwriting with characters that the parsers react to, along with stray non-ASCII bytes,
    // reaches more branches than random bytes would.
    const std::string_view specials = "=?<>\"-:;\r\n \t\x80\xC3\xFF";
    for (int round = 0; round < 200; ++round) {
        std::string corrupted = original;
        // Gives one to six edits. Two may hit the same position, so fewer bytes can change.
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int edit = 0; edit < edits; ++edit)
            corrupted[random() % corrupted.size()] = specials[random() % specials.size()];
        // Cuts 67 of the 200 rounds, numbers 0, 3 and so on up to 198. The new length is below the
        // old one and may be zero.
        if (round % 3 == 0)
            corrupted.resize(random() % corrupted.size());
        // Prints the damaged message when a check fails, which is enough to rebuild the case.
        SCOPED_TRACE(corrupted);
        const auto message = EmailSummarizer::readMessage(writeFile(folder, "corrupt.eml", corrupted));
        EXPECT_LE(message.body.size(), EmailSummarizer::maxBodyLines);
    }
    // The intact message reads fully.
    const auto intact = EmailSummarizer::readMessage(writeFile(folder, "intact.eml", original));
    // Proves that the undamaged message is well formed, so the damaged copies start from something
    // the parsers fully understand. The space before "déjà" comes from inside the base64 word,
    // since the one between the two words is dropped.
    EXPECT_EQ(intact.subject, "Re\xC3\xA7u d\xC3\xA9j\xC3\xA0");
    EXPECT_EQ(intact.body, Lines({ "Re\xC3\xA7u le 5" }));
}

TEST(EmailMessage, FailsOnlyWhenTheFileCannotBeRead)
{
    TemporaryFolder folder;
    const auto missing = folder.path() / "missing.eml";
    EXPECT_THROW((void)EmailSummarizer::readMessage(missing), SummarizerError);
    // Called again to look at the error itself: the check above proves only its type, this one its
    // kind and path.
    try {
        (void)EmailSummarizer::readMessage(missing);
    } catch (const SummarizerError& error) {
        EXPECT_EQ(error, SummarizerError::unreadable(missing));
    }
    // A folder, a FIFO (which would block a plain open) and a symlink are refused.
    const auto fifo = folder.path() / "pipe.eml";
    // Must succeed before going on. If the FIFO were not created, the path would be missing and
    // would throw for the wrong reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The target is a readable message, so the failure on the link comes from the link.
    const auto target = writeFile(folder, "target.eml", "Subject: x\n\n");
    const auto link = folder.path() / "link.eml";
    std::filesystem::create_symlink(target, link);
    for (const auto& path : { folder.path(), fifo, link }) {
        SCOPED_TRACE(path.string());
        EXPECT_THROW((void)EmailSummarizer::readHead(path), SummarizerError);
    }
}

TEST(EmailSummary, PutsSenderAndDateLinesBeforeTheBody)
{
    TemporaryFolder folder;
    // The message is sent in October about a September period, so the expected month shows that
    // the sending date wasn't used. The =27 in the subject is the apostrophe.
    const auto file = writeFile(folder, "invoice.eml",
        crlf("From: =?UTF-8?Q?Fran=C3=A7oise_Roux?= <f.roux@example.fr>\n"
             "Date: Mon, 5 Oct 2026 10:00:00 +0200\n"
             "Subject: =?UTF-8?Q?Facture_d=27=C3=A9lectricit=C3=A9?=\n"
             "Content-Type: text/plain; charset=utf-8\n\n"
             "Facture n\xC2\xB0 4521\nP\xC3\xA9riode du 01/09/2026 au 30/09/2026\n"));
    const ContentSummary summary = EmailSummarizer().summarize(file);
    EXPECT_EQ(summary.kind, ContentSummary::Kind::email);
    // The sender is decoded, but the date line repeats the header text instead of the parsed time.
    EXPECT_EQ(summary.lines,
        Lines({ "De : Fran\xC3\xA7oise Roux", "Date : Mon, 5 Oct 2026 10:00:00 +0200",
            "Facture n\xC2\xB0 4521", "P\xC3\xA9riode du 01/09/2026 au 30/09/2026" }));
    EXPECT_EQ(summary.documentTitle, "Facture d'\xC3\xA9lectricit\xC3\xA9");
    ASSERT_TRUE(summary.date);
    EXPECT_EQ(utc(*summary.date), "2026-10-05 08:00:00");
    ASSERT_TRUE(summary.period);
    EXPECT_EQ(summary.period->month, 9);
    EXPECT_EQ(summary.period->year, 2026);
    EXPECT_EQ(summary.formatName, "E-mail");
    // From here on the fields that other kinds of file fill must stay unset for mail.
    EXPECT_FALSE(summary.textFromOCR);
    EXPECT_FALSE(summary.textFromSpeech);
    EXPECT_TRUE(summary.labels.empty());
    EXPECT_FALSE(summary.pageCount);
    EXPECT_FALSE(summary.pixelWidth);
    EXPECT_FALSE(summary.duration);
}

TEST(EmailSummary, FallsBackToTheFileDateAndFindsThePeriodInTheBodyOnly)
{
    TemporaryFolder folder;
    // The Date header holds a date the period detector would read; the body holds none.
    const auto file = writeFile(folder, "odd.eml",
        "From: <facture@example.fr>\nDate: 05/11/2026\nSubject: Untitled\n\nFacture n\xC2\xB0 12\nMerci.\n");
    const ContentSummary summary = EmailSummarizer().summarize(file);
    EXPECT_EQ(summary.lines,
        Lines({ "De : facture@example.fr", "Date : 05/11/2026", "Facture n\xC2\xB0 12", "Merci." }));
    // "05/11/2026" is not a form parseDate accepts, so the summary takes the file's own date. The
    // header text still appears among the lines.
    EXPECT_EQ(summary.date, FileDates::date(file));
    EXPECT_TRUE(summary.date);
    // The summary's lines do contain a date, in the "Date :" line, so the period has to be looked
    // for in the body alone.
    EXPECT_FALSE(summary.period);
    // A placeholder subject is no title.
    EXPECT_FALSE(summary.documentTitle);
}

TEST(EmailSummary, SummarisesHeaderlessAndEmptyFiles)
{
    TemporaryFolder folder;
    for (const std::string_view bytes :
        { std::string_view(""), std::string_view("just some words\nno headers") }) {
        SCOPED_TRACE(std::string(bytes));
        const auto file = writeFile(folder, "plain.eml", bytes);
        const ContentSummary summary = EmailSummarizer().summarize(file);
        // Without a blank line there is no body, and without From or Date headers no label lines
        // are added. The words in the second file are therefore not shown, and the result is the
        // same as for the empty file.
        EXPECT_TRUE(summary.lines.empty());
        EXPECT_FALSE(summary.documentTitle);
        EXPECT_EQ(summary.date, FileDates::date(file));
    }
    // The summary adds no fallback of its own for a missing file; the reading error reaches the
    // caller.
    EXPECT_THROW((void)EmailSummarizer().summarize(folder / "missing.eml"), SummarizerError);
}

TEST(EmailSummary, IsRoutedForMailMessages)
{
    const auto& types = EmailSummarizer::supportedTypes();
    ASSERT_FALSE(types.empty());
    // Works from the name alone, as no such file is written. The check ties the routing by
    // extension to the types this summarizer declares; if they drifted apart, mail would no longer
    // reach it.
    const auto eml = Summarizer::contentType("saved.eml");
    ASSERT_TRUE(eml);
    EXPECT_NE(std::find(types.begin(), types.end(), *eml), types.end());
}

/*
 * Feeds HTML in chunks to libxml2's push parser and gathers plain text from its SAX callbacks, so
 * no document tree is built. Both read overloads wrap their input in a ChunkSource, from which
 * parse pulls at growing offsets. The callbacks share one Collector, passed as the user data
 * pointer: onStart and onEnd keep its depth counters and end lines, while onCharacters sends text
 * to the title or the current line. The Collector stops the parser itself once it has enough
 * lines, and the loop in parse then ends without reading further.
 */
#include "platform/HtmlTextReader.h"

#include "text/Unicode.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace lumaro::HtmlTextReader {

namespace {

constexpr std::size_t chunkBytes = 64 * 1024;

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool endsLine(std::string_view name)
{
    return isOneOf(name,
        { "p", "div", "br", "li", "ul", "ol", "dl", "dt", "dd", "h1", "h2", "h3", "h4", "h5", "h6", "tr", "table",
            "section", "article", "header", "footer", "nav", "aside", "blockquote", "pre", "form", "hr", "address",
            "figure", "figcaption", "main", "caption", "fieldset", "legend", "title", "body", "html" });
}

bool isHtmlSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }

// Appends c, a run of white space becoming one space, none at the start: as a browser shows text.
void appendCollapsingSpace(std::string& out, char c)
{
    // The test looks at what out already holds, so a run split across two calls still collapses:
    // "a " followed by " b" gives "a b".
    if (!isHtmlSpace(c))
        out += c;
    else if (!out.empty() && out.back() != ' ')
        out += ' ';
}

struct Collector {
    // Not owned. parse sets it before the first chunk is fed, because endLine passes it to
    // xmlStopParser.
    htmlParserCtxtPtr context = nullptr;
    std::size_t maxLines = 0;
    Page page;
    std::string line; // the line being gathered
    std::size_t lines = 0;
    int skipped = 0;   // depth inside script, style or head
    int inTitle = 0;
    int inPre = 0;
    bool titleDone = false;

    void endLine()
    {
        // Blank lines are dropped and do not count towards maxLines.
        if (!text::trimmed(line).empty()) {
            page.text += line;
            page.text += '\n';
            ++lines;
        }
        line.clear();
        if (lines >= maxLines)
            xmlStopParser(context);
    }

    void appendText(std::string_view chunk)
    {
        for (const char c : chunk) {
            if (!inPre)
                appendCollapsingSpace(line, c);
            else if (c == '\n')
                endLine();
            else
                line += c;
        }
    }
};

Collector& collector(void* data) { return *static_cast<Collector*>(data); }
std::string_view nameOf(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

void onStart(void* data, const xmlChar* rawName, const xmlChar**)
{
    auto& c = collector(data);
    const auto name = nameOf(rawName);
    // Tested before the skipped elements, because the title sits inside head. Once titleDone is
    // set, a later title element is treated as an ordinary block.
    if (name == "title" && !c.titleDone) {
        ++c.inTitle;
        // onCharacters dereferences the title whenever inTitle is positive, so it must exist from
        // here on.
        c.page.title.emplace();
        return;
    }
    if (isOneOf(name, { "script", "style", "head", "template", "noscript" })) {
        ++c.skipped;
        return;
    }
    if (name == "pre")
        ++c.inPre;
    if (c.skipped == 0 && endsLine(name))
        c.endLine();
}

void onEnd(void* data, const xmlChar* rawName)
{
    auto& c = collector(data);
    const auto name = nameOf(rawName);
    if (name == "title" && c.inTitle > 0) {
        --c.inTitle;
        c.titleDone = true;
        return;
    }
    if (isOneOf(name, { "script", "style", "head", "template", "noscript" })) {
        // A depth below zero would fail the skipped == 0 tests and lose all later text, so it is
        // clamped.
        c.skipped = std::max(0, c.skipped - 1);
        return;
    }
    if (name == "pre")
        c.inPre = std::max(0, c.inPre - 1);
    if (c.skipped == 0) {
        // Cells share their row's line: a row with cells a and b becomes "a\tb\t", ended by the
        // closing tr.
        if (name == "td" || name == "th")
            c.line += '\t';
        else if (endsLine(name))
            c.endLine();
    }
}

void onCharacters(void* data, const xmlChar* chars, int length)
{
    auto& c = collector(data);
    const std::string_view chunk(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(std::max(length, 0)));
    if (c.inTitle > 0) {
        for (const char ch : chunk)
            appendCollapsingSpace(*c.page.title, ch);
        return;
    }
    if (c.skipped == 0)
        c.appendText(chunk);
}

void ignoreMessage(void*, const char*, ...) { }

// libxml2 reads a page without a declared encoding as Latin-1; a page in UTF-8 without a
// declaration is read as UTF-8.
xmlCharEncoding encodingOf(std::string_view start)
{
    // NONE leaves the choice to libxml2, which follows the page's own declaration. Only the first
    // chunk is searched.
    if (text::containsIgnoringCase(start, "charset"))
        return XML_CHAR_ENCODING_NONE;
    std::string_view candidate = start;
    // The chunk's end may cut a character in two, so up to four trailing bytes are dropped before
    // the text counts as invalid. A chunk ending in E2 82, the start of a three-byte character,
    // passes after two removals.
    for (int k = 0; k < 4 && !text::isValidUtf8(candidate) && !candidate.empty(); ++k)
        candidate.remove_suffix(1);
    return text::isValidUtf8(candidate) ? XML_CHAR_ENCODING_UTF8 : XML_CHAR_ENCODING_8859_1;
}

// Gives the bytes at an offset into the buffer: their count, or nothing on a read error.
using ChunkSource = std::function<std::optional<std::size_t>(std::int64_t offset, std::vector<char>& buffer)>;

std::optional<Page> parse(const ChunkSource& source, std::size_t maxLines)
{
    // libxml2's global set-up is not safe to race on first use.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    std::vector<char> buffer(chunkBytes);
    const auto first = source(0, buffer);
    if (!first)
        return std::nullopt;

    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = onStart;
    sax.endElement = onEnd;
    sax.characters = onCharacters;
    // libxml2 reports script and style contents as CDATA; the shared handler drops them by the
    // skipped depth.
    sax.cdataBlock = onCharacters;
    sax.warning = ignoreMessage;
    sax.error = ignoreMessage;

    Collector c;
    // With zero, the first endLine would stop the parser, even on a blank line.
    c.maxLines = std::max<std::size_t>(maxLines, 1);
    const std::unique_ptr<htmlParserCtxt, decltype(&htmlFreeParserCtxt)> context(
        htmlCreatePushParserCtxt(&sax, &c, nullptr, 0, nullptr,
            encodingOf(std::string_view(buffer.data(), *first))),
        &htmlFreeParserCtxt);
    if (!context)
        return std::nullopt;
    c.context = context.get();
    htmlCtxtUseOptions(context.get(), HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER);

    std::int64_t offset = 0;
    std::size_t n = *first;
    while (true) {
        // A count of zero means the end of input; the terminating call lets libxml2 flush what it
        // still holds.
        const bool last = n == 0;
        htmlParseChunk(context.get(), buffer.data(), static_cast<int>(n), last ? 1 : 0);
        if (last || context->disableSAX || context->instate == XML_PARSER_EOF)
            break;
        offset += static_cast<std::int64_t>(n);
        const auto next = source(offset, buffer);
        // A read error midway gives nothing, even when earlier chunks yielded text.
        if (!next)
            return std::nullopt;
        n = *next;
    }
    // Text after the last block tag has nothing else to end its line.
    c.endLine();
    return std::move(c.page);
}

} // namespace

std::optional<Page> read(const ReadOnlyFile& file, std::size_t maxLines)
{
    return parse([&](std::int64_t offset, std::vector<char>& buffer) {
        return file.readInto(offset, buffer.data(), buffer.size());
    }, maxLines);
}

Page read(std::string_view html, std::size_t maxLines)
{
    auto page = parse([&](std::int64_t offset, std::vector<char>& buffer) -> std::optional<std::size_t> {
        const auto at = static_cast<std::size_t>(offset);
        // Clamping the offset keeps the subtraction from wrapping. For 100 bytes, offset 0 copies
        // 100 and offset 100 gives 0, which ends the parse.
        const std::size_t n = std::min(buffer.size(), html.size() - std::min(at, html.size()));
        std::copy_n(html.data() + std::min(at, html.size()), n, buffer.data());
        return n;
    }, maxLines);
    return page ? std::move(*page) : Page {};
}

} // namespace lumaro::HtmlTextReader

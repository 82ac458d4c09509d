// Header blocks (RFC 5322 with unfolding), encoded words (RFC 2047), senders and
// header parameters.
#include "extraction/EmailSummarizer.h"

#include "extraction/EmailParsing.h"
#include "text/Regex.h"
#include "text/Unicode.h"

namespace lumaro {

namespace {

// Does nothing without a pending header, so parseHeaders can call it before each new header line
// and once more at the end. Trimming waits until here because folded lines may still add to the
// value.
void store(EmailSummarizer::Headers& headers, std::optional<std::pair<std::string, std::string>>& pending)
{
    if (!pending)
        return;
    headers.insert_or_assign(std::move(pending->first), text::trimmed(pending->second));
    pending.reset();
}

// Keeps the two common patterns compiled across calls. Any name but "charset" gets the boundary
// pattern, so the caller must check the name first, as parameter does.
const text::Regex& knownParameterRegex(std::string_view name)
{
    static const text::Regex boundary = email_parsing::parameterRegex("boundary");
    static const text::Regex charset = email_parsing::parameterRegex("charset");
    return name == "charset" ? charset : boundary;
}

} // namespace

EmailSummarizer::Headers EmailSummarizer::parseHeaders(std::string_view block)
{
    Headers headers;
    std::optional<std::pair<std::string, std::string>> pending;
    for (const auto& line : text::splitLines(block)) {
        // "Subject: a" followed by " b" gives "a b". After a line without a colon nothing is
        // pending, so its folded lines are dropped with it.
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            // A folded line continues the header above it.
            if (pending) {
                pending->second += ' ';
                pending->second += text::trimmed(line);
            }
            continue;
        }
        // A header is complete only once a line that is not folded follows, so it is stored before
        // the new line is looked at.
        store(headers, pending);
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Only the first colon splits, so a subject such as "Re: plans" keeps its own.
        pending.emplace(
            text::lowercased(text::trimmed(std::string_view(line).substr(0, colon))), line.substr(colon + 1));
    }
    // The last header has no line after it to trigger the store.
    store(headers, pending);
    return headers;
}

std::string EmailSummarizer::decodeEncodedWords(std::string_view value)
{
    // Most of the work is skipped for values without the opening mark of an encoded word.
    if (value.find("=?") == std::string_view::npos)
        return std::string(value);
    static const text::Regex encodedWord(
        R"(=\?([^?]+)\?([BbQq])\?([^?]*)\?=)", email_parsing::regexOptions());
    std::string out;
    std::size_t previousEnd = 0;
    bool afterMatch = false;
    for (const auto& match : encodedWord.allMatches(value)) {
        // "=?utf-8?Q?a?= =?utf-8?Q?b?=" becomes "ab", but in "=?utf-8?Q?a?= b" the space belongs
        // to ordinary text and stays.
        const std::string_view gap = value.substr(previousEnd, match.begin - previousEnd);
        // White space between two encoded words only separates them (RFC 2047 section 6.2).
        if (!(afterMatch && text::trimmedWithNewlines(gap).empty()))
            out += gap;
        // The pattern captures charset, encoding and text in that order, the reverse of
        // decodeWord's arguments.
        out += decodeWord(match.group(3), match.group(2), match.group(1));
        previousEnd = match.end;
        afterMatch = true;
    }
    out += value.substr(previousEnd);
    return out;
}

std::string EmailSummarizer::decodeWord(
    std::string_view text, std::string_view encoding, std::string_view charset)
{
    // The pattern lets through only B and Q in either case, so anything but B is read as Q.
    const Bytes bytes
        = (encoding == "B" || encoding == "b") ? decodeBase64(text) : decodeQuotedPrintable(text, true);
    return decodeCharset(bytes, charset);
}

std::optional<std::string> EmailSummarizer::displayName(std::string_view from)
{
    const std::string decoded = decodeEncodedWords(from);
    const auto open = decoded.find('<');
    if (open == std::string::npos) {
        std::string whole = text::trimmed(decoded);
        if (whole.empty())
            return std::nullopt;
        return whole;
    }
    const std::string_view before = std::string_view(decoded).substr(0, open);
    // Spaces and quotes around the name are stripped, so "'Sales' <box>" gives Sales. If nothing
    // else stands before the bracket, the text inside the brackets is used instead.
    const auto first = before.find_first_not_of(" \"'");
    if (first != std::string_view::npos)
        return std::string(before.substr(first, before.find_last_not_of(" \"'") - first + 1));
    const auto close = decoded.find('>', open + 1);
    // Without a closing bracket the rest of the value is taken. Empty brackets give an empty
    // string, not nullopt.
    const std::size_t length = close == std::string::npos ? std::string::npos : close - open - 1;
    return text::trimmed(std::string_view(decoded).substr(open + 1, length));
}

std::optional<std::string> EmailSummarizer::parameter(std::string_view name, std::string_view value)
{
    std::optional<text::RegexMatch> match;
    // Other names have their pattern compiled on each call.
    if (name == "boundary" || name == "charset") {
        match = knownParameterRegex(name).firstMatch(value);
    } else {
        match = email_parsing::parameterRegex(name).firstMatch(value);
    }
    if (!match)
        return std::nullopt;
    return match->group(1);
}

} // namespace lumaro

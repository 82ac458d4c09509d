// MIME bodies (RFC 2045, RFC 2046): multipart splitting, the choice of the text part and
// the decoding of a part into text.
#include "extraction/EmailSummarizer.h"

#include "extraction/DocumentSummarizer.h"
#include "extraction/EmailParsing.h"
#include "text/Unicode.h"

namespace lumaro {

namespace {

using email_parsing::header;

// A part or message without this header counts as plain text, so it can still be picked as the
// body. The value keeps its original case because the boundary inside it is matched exactly;
// callers lower-case a copy when they compare the type.
std::string contentType(const EmailSummarizer::Headers& headers)
{
    return header(headers, "content-type").value_or("text/plain");
}

// A part without the header gives an empty string here and so counts as body text.
bool isAttachment(const EmailSummarizer::Part& part)
{
    return text::lowercased(header(part.headers, "content-disposition").value_or("")).find("attachment")
        != std::string::npos;
}

// The parts of a multipart body in depth-first order: a nested multipart (an alternative
// inside a mixed message, say) gives its own parts in its place, down to maxMultipartDepth.
void collectParts(
    std::string_view body, std::string_view boundary, int depth, std::vector<EmailSummarizer::Part>& out)
{
    for (auto& part : EmailSummarizer::splitMultipart(body, boundary)) {
        const std::string type = contentType(part.headers);
        // Depth is 1 for the outermost body, so bodies are split at depths 1 to 4. A multipart
        // found at depth 4 is kept as a leaf, and firstPart then passes over it because its type
        // is neither plain text nor HTML.
        if (depth < EmailSummarizer::maxMultipartDepth && text::lowercased(type).starts_with("multipart/")
            && !isAttachment(part)) {
            // A multipart without a boundary cannot be split, so it falls through and is kept
            // whole.
            if (const auto inner = EmailSummarizer::parameter("boundary", type)) {
                collectParts(part.body, *inner, depth + 1, out);
                continue;
            }
        }
        out.push_back(std::move(part));
    }
}

// The type must be given in lower case. Only the start is compared, so "text/plain; charset=utf-8"
// matches "text/plain". The pointer leads into the vector and holds only while that is unchanged.
const EmailSummarizer::Part* firstPart(const std::vector<EmailSummarizer::Part>& parts, std::string_view type)
{
    for (const auto& part : parts) {
        if (text::lowercased(contentType(part.headers)).starts_with(type) && !isAttachment(part))
            return &part;
    }
    return nullptr;
}

} // namespace

std::vector<std::string> EmailSummarizer::bodyLines(const Headers& headers, std::string_view body)
{
    const std::string type = contentType(headers);
    const std::string lowerType = text::lowercased(type);
    std::string content;
    // The boundary is taken from type, not lowerType: lower-casing it would keep splitMultipart
    // from finding its delimiters.
    const auto boundary = lowerType.starts_with("multipart/") ? parameter("boundary", type) : std::nullopt;
    if (boundary) {
        std::vector<Part> parts;
        collectParts(body, *boundary, 1, parts);
        // Plain text wins even when an HTML part comes first. With neither, content stays empty
        // and no lines result.
        if (const Part* plain = firstPart(parts, "text/plain"))
            content = decodePart(plain->headers, plain->body);
        else if (const Part* html = firstPart(parts, "text/html"))
            content = DocumentSummarizer::plainText(decodePart(html->headers, html->body));
    } else {
        // A multipart whose boundary is missing also lands here and is read as one text.
        content = decodePart(headers, body);
        if (lowerType.starts_with("text/html"))
            content = DocumentSummarizer::plainText(content);
    }
    std::vector<std::string> lines = text::nonEmptyTrimmedLines(content);
    // Empty lines are already gone, so they do not use up the limit.
    if (lines.size() > maxBodyLines)
        lines.resize(maxBodyLines);
    return lines;
}

std::vector<EmailSummarizer::Part> EmailSummarizer::splitMultipart(
    std::string_view body, std::string_view boundary)
{
    const std::string delimiter = "--" + std::string(boundary);
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // With boundary "b1", the body "pre--b1\r\nA--b1--" gives the pieces "pre", "\r\nA" and "--":
    // preamble, one part and the closing mark. The delimiter is never empty, so start moves
    // forward on each pass.
    for (auto at = body.find(delimiter); at != std::string_view::npos; at = body.find(delimiter, start)) {
        pieces.push_back(body.substr(start, at - start));
        start = at + delimiter.size();
    }
    pieces.push_back(body.substr(start));
    std::vector<Part> parts;
    if (pieces.size() < 2)
        return parts;
    // The first piece is the preamble; a piece that opens with "--" follows the closing delimiter.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::string_view piece = pieces[i];
        if (piece.starts_with("--"))
            break;
        // This line break ends the delimiter line. Left in place, it would put an empty line ahead
        // of the part's headers.
        if (piece.starts_with("\r\n"))
            piece.remove_prefix(2);
        else if (piece.starts_with("\n"))
            piece.remove_prefix(1);
        const auto [block, partBody] = email_parsing::splitAtEmptyLine(piece);
        parts.push_back(Part { parseHeaders(block), std::string(partBody) });
    }
    return parts;
}

std::string EmailSummarizer::decodePart(const Headers& headers, std::string_view body)
{
    const std::string encoding
        = text::trimmed(text::lowercased(header(headers, "content-transfer-encoding").value_or("7bit")));
    // The charset matters only for the two encodings that give raw bytes; other text was already
    // decoded with the file head.
    const std::string charset = parameter("charset", contentType(headers)).value_or("utf-8");
    if (encoding == "base64")
        return decodeCharset(decodeBase64(body), charset);
    if (encoding == "quoted-printable")
        return decodeCharset(decodeQuotedPrintable(body, false), charset);
    // 7bit, 8bit, binary and unknown names: the text as read from the file.
    return std::string(body);
}

} // namespace lumaro

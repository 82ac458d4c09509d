/*
 * Turns a document into a title, a date, a period and up to 60 trimmed lines. The path supplies
 * the extension, which format() maps to a way of reading, while the content comes from one open
 * file that summarize() passes to extract(). From there readPlain() decodes a prefix, and
 * readAttributed() calls a format reader, with the tag-stripping helpers as fallback for web
 * types. Both end in cleanLines(), whose result summarize() searches for the period. Calls share
 * nothing but constant tables and patterns built on first use.
 */
#include "extraction/DocumentSummarizer.h"

#include "extraction/CleanDocumentTitle.h"
#include "extraction/LegacyWordDocument.h"
#include "extraction/OfficeTextDocument.h"
#include "extraction/OpenedFile.h"
#include "extraction/RtfDocument.h"
#include "extraction/SummarizerError.h"
#include "naming/DocumentPeriodExtractor.h"
#include "platform/CancellationError.h"
#include "platform/ContentTypes.h"
#include "platform/FileDates.h"
#include "platform/HtmlTextReader.h"
#include "platform/ReadOnlyFile.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <algorithm>
#include <map>
#include <utility>

namespace lumaro {

namespace {

// Patterns applied to file content get a time limit (in ICU steps, about a millisecond
// each); a page that runs past it keeps its tags rather than hanging the reader.
constexpr int htmlTimeLimit = 2000;

// Text already inserted is not searched again. The search string must not be empty: start advances
// by its length, and a start still at 0 after the loop means nothing matched, so the text is
// returned unchanged.
std::string replacedLiterally(std::string text, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out.append(to);
        start = at + from.size();
    }
    if (start == 0)
        return text;
    out.append(text, start);
    return out;
}

// A failed read throws, while a file without bytes gives an empty string. The cut at maxBytes may
// split a character, which decodeText() handles.
std::string prefixOf(const std::filesystem::path& path, const ReadOnlyFile& file,
    std::size_t maxBytes = DocumentSummarizer::prefixBytes)
{
    const auto bytes = file.read(0, maxBytes);
    if (!bytes)
        throw SummarizerError::unreadable(path);
    return bytes->empty() ? std::string() : DocumentSummarizer::decodeText(*bytes);
}

// Gives the key for format(), which compares case-sensitively: "Report.DOCX" gives "docx", and a
// name without a dot gives an empty string.
std::string lowerExtension(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    return text::lowercased(extension);
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

} // namespace

// Built once, on the first call. A type the system does not know is left out without an error.
const std::vector<ContentType>& DocumentSummarizer::supportedTypes()
{
    static const std::vector<ContentType> types = [] {
        std::vector<ContentType> list;
        for (const char* identifier : { "public.plain-text", "public.source-code", "public.json",
                 "public.comma-separated-values-text", "public.rtf", "public.html" }) {
            if (auto type = ContentTypes::withIdentifier(identifier))
                list.push_back(std::move(*type));
        }
        for (const char* extension : { "docx", "doc", "odt", "rtfd", "webarchive", "md" }) {
            if (auto type = ContentTypes::forExtension(extension))
                list.push_back(std::move(*type));
        }
        return list;
    }();
    return types;
}

const std::vector<std::string>& DocumentSummarizer::markdownExtensions()
{
    static const std::vector<std::string> extensions { "md", "markdown" };
    return extensions;
}

std::optional<std::string> DocumentSummarizer::codeLanguage(std::string_view extension)
{
    // std::less<> lets find() take the string_view directly, without building a std::string for
    // each lookup.
    static const std::map<std::string, std::string, std::less<>> languages {
        { "swift", "Swift" }, { "py", "Python" }, { "js", "JavaScript" }, { "mjs", "JavaScript" },
        { "ts", "TypeScript" }, { "c", "C" }, { "h", "C" }, { "cpp", "C++" }, { "cc", "C++" }, { "cxx", "C++" },
        { "hpp", "C++" }, { "m", "Objective-C" }, { "mm", "Objective-C++" }, { "rs", "Rust" }, { "go", "Go" },
        { "java", "Java" }, { "kt", "Kotlin" }, { "rb", "Ruby" }, { "php", "PHP" }, { "cs", "C#" },
        { "sh", "shell" }, { "bash", "shell" }, { "zsh", "shell" }, { "pl", "Perl" }, { "lua", "Lua" },
        { "sql", "SQL" }, { "r", "R" }, { "scala", "Scala" }, { "css", "CSS" }, { "scss", "CSS" }, { "xml", "XML" },
        { "yaml", "YAML" }, { "yml", "YAML" }, { "toml", "TOML" }, { "ini", "INI" }, { "tex", "LaTeX" },
    };
    const auto found = languages.find(extension);
    if (found == languages.end())
        return std::nullopt;
    return found->second;
}

std::optional<DocumentSummarizer::Format> DocumentSummarizer::format(std::string_view extension)
{
    using enum DocumentType;
    // Sets documentType along with the attributed reading, because extract() dereferences it for
    // such formats without testing it.
    const auto attributed = [](DocumentType type, const char* name) {
        return Format { .reading = Format::Reading::attributed, .documentType = type, .formatName = name };
    };
    const auto plain = [](std::string name) {
        return Format { .reading = Format::Reading::plain, .documentType = std::nullopt, .formatName = std::move(name) };
    };
    if (extension == "docx")
        return attributed(officeOpenXml, "Word");
    if (extension == "doc")
        return attributed(wordBinary, "Word");
    if (extension == "odt")
        return attributed(openDocument, "OpenDocument");
    if (extension == "rtf")
        return attributed(rtf, "RTF");
    if (extension == "rtfd")
        return attributed(rtfd, "RTF");
    if (extension == "html" || extension == "htm")
        return attributed(html, "HTML");
    if (extension == "webarchive")
        return attributed(webArchive, "HTML");
    if (extension == "txt" || extension == "text")
        return plain("Texte");
    if (extension == "md" || extension == "markdown")
        return plain("Markdown");
    if (extension == "csv")
        return plain("CSV");
    if (extension == "json")
        return plain("JSON");
    if (const auto language = codeLanguage(extension))
        return plain("Code " + *language);
    return std::nullopt;
}

ContentSummary DocumentSummarizer::summarize(const std::filesystem::path& file, std::stop_token stop) const
{
    throwIfStopped(stop);
    const std::string extension = lowerExtension(file);
    // Tested before the file is opened, so an unsupported name costs no file access. Without an
    // extension, as in "Makefile", the error carries the file name.
    if (!format(extension))
        throw SummarizerError::unsupportedType(extension.empty() ? file.filename().string() : extension);
    return summarize(file, openedFile(file), std::move(stop));
}

ContentSummary DocumentSummarizer::summarize(const std::filesystem::path& file, const ReadOnlyFile& opened,
    std::stop_token stop) const
{
    // A stop request is noticed before and after the extraction, not during it, so a running
    // reader finishes first.
    throwIfStopped(stop);
    Extracted extracted = extract(file, opened);
    throwIfStopped(stop);
    ContentSummary summary;
    summary.kind = ContentSummary::Kind::document;
    // Must run before the lines are moved out below, since a moved-from vector no longer has
    // dependable content.
    summary.period = DocumentPeriodExtractor::detect(joined(extracted.lines), true);
    summary.lines = std::move(extracted.lines);
    summary.documentTitle = std::move(extracted.title);
    // The document's own creation date wins. Plain text, HTML and .doc supply none here, so they
    // get the file's date.
    summary.date = extracted.creationDate ? extracted.creationDate : FileDates::date(opened);
    summary.formatName = std::move(extracted.formatName);
    return summary;
}

DocumentSummarizer::Extracted DocumentSummarizer::extract(const std::filesystem::path& file) const
{
    const std::string extension = lowerExtension(file);
    const auto found = format(extension);
    if (!found)
        throw SummarizerError::unsupportedType(extension.empty() ? file.filename().string() : extension);
    return extract(file, openedFile(file));
}

DocumentSummarizer::Extracted DocumentSummarizer::extract(const std::filesystem::path& file,
    const ReadOnlyFile& opened) const
{
    const std::string extension = lowerExtension(file);
    const auto found = format(extension);
    if (!found)
        throw SummarizerError::unsupportedType(extension.empty() ? file.filename().string() : extension);
    // The limit applies to plain text too, although only a prefix of it is read. Exactly
    // maxFileBytes still passes.
    if (opened.size() > maxFileBytes)
        throw SummarizerError::unreadable(file);
    if (found->reading == Format::Reading::plain)
        return readPlain(file, opened, found->formatName);
    return readAttributed(file, opened, *found->documentType, found->formatName);
}

// Title and lines come from the same decoded prefix of 65536 bytes, so later text has no effect.
// Only Markdown is searched for a title: in a script, a line opening with "#" is a comment.
DocumentSummarizer::Extracted DocumentSummarizer::readPlain(const std::filesystem::path& file,
    const ReadOnlyFile& opened, const std::string& formatName)
{
    const std::string text = prefixOf(file, opened);
    const auto& markdown = markdownExtensions();
    const bool isMarkdown = std::find(markdown.begin(), markdown.end(), lowerExtension(file)) != markdown.end();
    return Extracted {
        .title = isMarkdown ? markdownTitle(text) : std::nullopt,
        .creationDate = std::nullopt,
        .formatName = formatName,
        .lines = cleanLines(text),
    };
}

// A reader that fails leaves read empty, so the choice between an error and a fallback is made
// once, after the switch. Read gives the readers' results one shape, with no title or date for
// .doc and no date for HTML.
DocumentSummarizer::Extracted DocumentSummarizer::readAttributed(const std::filesystem::path& file,
    const ReadOnlyFile& opened, DocumentType documentType, const std::string& formatName) const
{
    const bool web = documentType == DocumentType::html || documentType == DocumentType::webArchive;
    struct Read {
        std::string text;
        std::optional<std::string> title;
        std::optional<std::chrono::system_clock::time_point> creationDate;
    };
    std::optional<Read> read;
    switch (documentType) {
    case DocumentType::officeOpenXml:
    case DocumentType::openDocument:
        if (auto document = OfficeTextDocument::read(opened,
                documentType == DocumentType::officeOpenXml ? OfficeTextDocument::Kind::officeOpenXml
                                                            : OfficeTextDocument::Kind::openDocument,
                maxFileBytes, maxLines))
            read = Read { std::move(document->text), std::move(document->title), document->creationDate };
        break;
    case DocumentType::rtf:
    case DocumentType::rtfd:
        if (auto document = RtfDocument::read(opened, maxLines))
            read = Read { std::move(document->text), std::move(document->title), document->creationDate };
        break;
    case DocumentType::html:
        if (auto page = HtmlTextReader::read(opened, maxLines))
            read = Read { std::move(page->text), std::move(page->title), std::nullopt };
        break;
    case DocumentType::wordBinary:
        if (auto text = LegacyWordDocument::text(opened, maxFileBytes, maxLines))
            read = Read { std::move(*text), std::nullopt, std::nullopt };
        break;
    case DocumentType::webArchive:
        break; // no reader on this system: a failed reading
    }

    if (!read) {
        if (!web)
            throw SummarizerError::unreadable(file);
        // A web type still gives a result, from the prefix stripped of its tags. If that read
        // fails too, text stays empty and the document has no lines instead of raising an error.
        std::string text;
        try {
            text = prefixOf(file, opened);
        } catch (const SummarizerError&) {
        }
        return Extracted { .title = std::nullopt, .creationDate = std::nullopt, .formatName = formatName,
            .lines = cleanLines(plainText(text)) };
    }

    std::optional<std::string> title = read->title ? cleanDocumentTitle(*read->title) : std::nullopt;
    // Reached when the page gave no title or cleaning left none. A failed read is ignored here
    // because the text is already in hand and a title is optional.
    if (!title && web) {
        try {
            title = htmlTitle(prefixOf(file, opened));
        } catch (const SummarizerError&) {
        }
    }
    return Extracted { .title = std::move(title), .creationDate = read->creationDate, .formatName = formatName,
        .lines = cleanLines(read->text) };
}

// The lazy middle stops at the first closing tag, and the dot crosses line breaks. The match
// includes its own tags, which plainText() turns into spaces: a title holding "A &amp; B" becomes
// " A & B ", then "A & B".
std::optional<std::string> DocumentSummarizer::htmlTitle(std::string_view html)
{
    static const text::Regex title("(?is)<title[^>]*>.*?</title>", { .timeLimitSteps = htmlTimeLimit });
    const auto match = title.firstMatch(html);
    if (!match)
        return std::nullopt;
    return cleanDocumentTitle(text::trimmedWithNewlines(plainText(match->text)));
}

// Blank lines count towards the 30. "## Budget" gives "Budget", and a line of hashes alone is
// passed over. The first heading with text ends the search, even if cleanDocumentTitle() returns
// nothing for it.
std::optional<std::string> DocumentSummarizer::markdownTitle(std::string_view markdown)
{
    auto lines = text::splitLines(markdown);
    if (lines.size() > 30)
        lines.resize(30);
    for (const auto& line : lines) {
        const std::string trimmed = text::trimmed(line);
        if (trimmed.empty() || trimmed.front() != '#')
            continue;
        const auto afterHashes = trimmed.find_first_not_of('#');
        if (afterHashes == std::string::npos)
            continue;
        const std::string heading = text::trimmed(std::string_view(trimmed).substr(afterHashes));
        if (heading.empty())
            continue;
        return cleanDocumentTitle(heading);
    }
    return std::nullopt;
}

const std::vector<std::pair<std::string, std::string>>& DocumentSummarizer::htmlEntities()
{
    static const std::vector<std::pair<std::string, std::string>> entities {
        { "&nbsp;", " " }, { "&amp;", "&" }, { "&quot;", "\"" }, { "&#39;", "'" }, { "&lt;", "<" }, { "&gt;", ">" },
    };
    return entities;
}

// The order matters. Script and style elements go first, with their content, which would remain as
// text if only their tags went. Entities go last, so an escaped "&lt;b&gt;" is not taken for a
// tag. Replacing tags with spaces keeps the words of adjacent table cells apart.
std::string DocumentSummarizer::plainText(std::string_view html)
{
    static const text::Regex scripts(R"((?is)<(script|style)\b.*?</\1>)", { .timeLimitSteps = htmlTimeLimit });
    static const text::Regex tags("<[^>]+>", { .timeLimitSteps = htmlTimeLimit });
    std::string out = tags.replaceAll(scripts.replaceAll(html, " "), " ");
    for (const auto& [entity, replacement] : htmlEntities())
        out = replacedLiterally(std::move(out), entity, replacement);
    return out;
}

std::string DocumentSummarizer::readPrefix(const std::filesystem::path& file, std::size_t maxBytes)
{
    return prefixOf(file, openedFile(file), maxBytes);
}

std::string DocumentSummarizer::decodeText(std::string_view bytes)
{
    if (text::isValidUtf8(bytes))
        return std::string(bytes);
    // A UTF-8 character has at most four bytes, so a cut leaves one to three of them. With "é" as
    // C3 A9, "caf" followed by a lone C3 becomes valid at k = 1 and gives "caf".
    for (std::size_t k = 1; k <= 3 && k < bytes.size(); ++k) {
        const auto shorter = bytes.substr(0, bytes.size() - k);
        if (text::isValidUtf8(shorter))
            return std::string(shorter);
    }
    std::string latin1;
    latin1.reserve(bytes.size() * 2);
    // Each Latin-1 byte equals its code point, and E9 becomes the two bytes C3 A9, hence the
    // doubled reserve. Without the cast, a signed char would turn E9 negative.
    for (const char byte : bytes)
        latin1 += text::fromScalar(static_cast<unsigned char>(byte));
    return latin1;
}

std::vector<std::string> DocumentSummarizer::cleanLines(std::string_view text)
{
    std::vector<std::string> lines;
    for (const auto& line : text::splitLines(text)) {
        std::string trimmed = text::trimmed(line);
        if (trimmed.empty())
            continue;
        lines.push_back(std::move(trimmed));
        // Tested after the push, so only kept lines count towards the limit and blank ones take no
        // place.
        if (lines.size() == maxLines)
            break;
    }
    return lines;
}

} // namespace lumaro

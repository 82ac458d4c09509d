#include "extraction/DocumentSummarizer.h"

#include "extraction/SummarizerError.h"
#include "platform/ReadOnlyFile.h"
#include "text/Regex.h"
#include "text/Unicode.h"

namespace lumaro {

namespace {

// Patterns applied to file content get a time limit (in ICU steps, about a millisecond
// each); a page that runs past it keeps its tags rather than hanging the reader.
constexpr int htmlTimeLimit = 2000;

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

} // namespace

const std::vector<std::pair<std::string, std::string>>& DocumentSummarizer::htmlEntities()
{
    static const std::vector<std::pair<std::string, std::string>> entities {
        { "&nbsp;", " " }, { "&amp;", "&" }, { "&quot;", "\"" }, { "&#39;", "'" }, { "&lt;", "<" }, { "&gt;", ">" },
    };
    return entities;
}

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
    const auto opened = ReadOnlyFile::open(file);
    if (!opened)
        throw SummarizerError::unreadable(file);
    const auto bytes = opened->read(0, maxBytes);
    if (!bytes)
        throw SummarizerError::unreadable(file);
    return bytes->empty() ? std::string() : decodeText(*bytes);
}

std::string DocumentSummarizer::decodeText(std::string_view bytes)
{
    if (text::isValidUtf8(bytes))
        return std::string(bytes);
    for (std::size_t k = 1; k <= 3 && k < bytes.size(); ++k) {
        const auto shorter = bytes.substr(0, bytes.size() - k);
        if (text::isValidUtf8(shorter))
            return std::string(shorter);
    }
    std::string latin1;
    latin1.reserve(bytes.size() * 2);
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
        if (lines.size() == maxLines)
            break;
    }
    return lines;
}

} // namespace lumaro

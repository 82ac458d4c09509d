// Small pieces shared by the e-mail reader's files, private to it. Its regular expressions
// run on file content, so every one carries a time limit.
#pragma once

#include "extraction/EmailSummarizer.h"
#include "text/Regex.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumaro::email_parsing {

// About a second of matching at most, then the search counts as no match.
inline text::Regex::Options regexOptions(bool caseInsensitive = false)
{
    return text::Regex::Options { .caseInsensitive = caseInsensitive, .timeLimitSteps = 1000 };
}

// A header parameter: its name, "=", and the value, quoted or not.
inline text::Regex parameterRegex(std::string_view name)
{
    return text::Regex(
        "\\Q" + std::string(name) + "\\E" + R"re(\s*=\s*"?([^";\s]+)"?)re", regexOptions(true));
}

// The value of a header, by its lower-case name.
inline std::optional<std::string> header(const EmailSummarizer::Headers& headers, std::string_view name)
{
    const auto found = headers.find(name);
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

// Header block and body of a message or part: split at the first empty line, CR LF form
// first; without one, everything is header block. Text that opens with an empty line has
// no headers at all (RFC 2046 allows a part without any).
inline std::pair<std::string_view, std::string_view> splitAtEmptyLine(std::string_view text)
{
    for (const std::string_view lineBreak : { std::string_view("\r\n"), std::string_view("\n") }) {
        if (text.starts_with(lineBreak))
            return { {}, text.substr(lineBreak.size()) };
    }
    for (const std::string_view separator : { std::string_view("\r\n\r\n"), std::string_view("\n\n") }) {
        const auto at = text.find(separator);
        if (at != std::string_view::npos)
            return { text.substr(0, at), text.substr(at + separator.size()) };
    }
    return { text, {} };
}

} // namespace lumaro::email_parsing

/*
 * Turns the title a document declares into one fit to use, or into nothing. The text is trimmed,
 * loses its office prefix if it has one, and what remains must pass all the refusal tests. For
 * example, "Microsoft Word - report.docx" is cut to "report.docx" and then refused for its
 * extension.
 */
#include "extraction/CleanDocumentTitle.h"

#include "naming/GenericNameDetector.h"
#include "naming/LetterCount.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>

namespace lumaro {

namespace {

// Titles come from file content: bound the matching time.
constexpr int regexTimeLimit = 50;

const text::Regex& officePrefix()
{
    static const text::Regex regex("^Microsoft (Word|PowerPoint|Excel) - ", { .timeLimitSteps = regexTimeLimit });
    return regex;
}

const text::Regex& fileExtensionSuffix()
{
    static const text::Regex regex("\\.(docx?|pptx?|xlsx?|pdf|txt|rtf|odt|pages|tex|html?|indd)$",
        { .caseInsensitive = true, .timeLimitSteps = regexTimeLimit });
    return regex;
}

bool isPlaceholder(std::string_view title)
{
    // The entries are in lower case because they are compared with the lowercased title, and with
    // the whole of it: "Untitled" matches, "Untitled sonata" does not.
    static constexpr std::array<std::string_view, 11> placeholders {
        "untitled", "sans titre", "document", "doc", "pdf", "print", "unknown", "title", "titre", "page 1", "()",
    };
    const std::string lower = text::lowercased(title);
    return std::find(placeholders.begin(), placeholders.end(), lower) != placeholders.end();
}

} // namespace

std::optional<std::string> cleanDocumentTitle(std::optional<std::string_view> title)
{
    if (!title) {
        return std::nullopt;
    }
    std::string cleaned = text::trimmedWithNewlines(*title);
    if (cleaned.empty()) {
        return std::nullopt;
    }
    if (const auto prefix = officePrefix().firstMatch(cleaned); prefix && prefix->begin == 0) {
        cleaned.erase(0, prefix->end);
    }
    // These tests need the title without its prefix: in "Microsoft Word - Document" the
    // placeholder shows once the prefix is gone.
    if (isPlaceholder(cleaned) || fileExtensionSuffix().contains(cleaned) || GenericNameDetector::isGeneric(cleaned)
        || letterCount(cleaned) < 3) {
        return std::nullopt;
    }
    return cleaned;
}

} // namespace lumaro

/*
 * Parses the key file in one pass over its lines, trimming each and tracking whether the current
 * group is the wanted one. Lines outside that group, comments and lines without "=" are skipped. A
 * repeated key replaces the earlier value, and the entry is returned only if the group was seen
 * and Exec is not empty.
 */
#include "platform/ThumbnailerEntry.h"

#include "text/Unicode.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace lumaro {

namespace {

// The key-file string escapes (\s \n \t \r \\); other escapes are kept for the Exec quoting.
std::string unescapeValue(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end, or before another character, is copied as it stands. A
        // double backslash is consumed as a pair, so its second half cannot start an escape: \\n
        // yields a backslash and an n, not a line break.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[i + 1];
            const char* replacement = next == 's' ? " " : next == 'n' ? "\n" : next == 't' ? "\t"
                : next == 'r' ? "\r" : next == '\\' ? "\\" : nullptr;
            if (replacement) {
                out += replacement;
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

} // namespace

std::optional<ThumbnailerEntry> ThumbnailerEntry::parse(const std::string& content)
{
    ThumbnailerEntry entry;
    bool inGroup = false;
    bool sawGroup = false;
    std::size_t start = 0;
    while (start < content.size()) {
        // A last line without a line break makes find return npos, which min turns into the end of
        // the content.
        const std::size_t end = std::min(content.find('\n', start), content.size());
        std::string_view line(content.data() + start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inGroup = line == "[Thumbnailer Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        // Only the first "=" separates, so a command line may contain more of them.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (key == "Exec") {
            entry.exec = unescapeValue(value);
        } else if (key == "TryExec") {
            entry.tryExec = unescapeValue(value);
        } else if (key == "MimeType") {
            entry.mimeTypes.clear();
            std::size_t from = 0;
            while (from < value.size()) {
                const std::size_t semicolon = std::min(value.find(';', from), value.size());
                // Empty items are dropped: "image/png;;image/gif;" gives two types.
                if (semicolon > from)
                    entry.mimeTypes.push_back(text::lowercased(value.substr(from, semicolon - from)));
                from = semicolon + 1;
            }
        }
    }
    if (!sawGroup || entry.exec.empty())
        return std::nullopt;
    return entry;
}

} // namespace lumaro

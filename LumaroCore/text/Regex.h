// ICU regular expressions, compiled once and applied to UTF-8 text. Patterns are the
// system's own fixed texts; an invalid pattern is a programming error and throws
// std::invalid_argument at construction. Matching that runs past the time limit (set for
// patterns applied to file content) counts as no match, never as a hang.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::text {

struct RegexMatch {
    std::size_t begin = 0; // byte offsets into the searched text
    std::size_t end = 0;
    std::string text;
    // Capture groups 1..n; an empty optional for a group that took no part in the match.
    std::vector<std::optional<std::string>> groups;
    [[nodiscard]] std::string group(std::size_t index) const; // "" when absent; 0 = whole match
};

class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
        // ICU's time limit in its own steps (about a millisecond each); 0 = none.
        int timeLimitSteps = 0;
    };

    explicit Regex(std::string_view pattern);
    Regex(std::string_view pattern, Options options);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    [[nodiscard]] bool contains(std::string_view text) const;
    [[nodiscard]] bool matchesWhole(std::string_view text) const;
    [[nodiscard]] std::optional<RegexMatch> firstMatch(std::string_view text) const;
    [[nodiscard]] std::vector<RegexMatch> allMatches(std::string_view text) const;
    // Replaces every match; the template may use "$1" and "\\$" as ICU does.
    [[nodiscard]] std::string replaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace lumaro::text

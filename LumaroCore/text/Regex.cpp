/*
 * Keeps a compiled ICU pattern behind a private Impl and makes a fresh matcher for each call. The
 * searching methods go through Impl::search, which reads the UTF-8 bytes in place, and those that
 * report matches copy them out through Impl::current. Replacement works on a UTF-16 copy instead,
 * since it reports no offsets. ICU errors during matching, the time limit among them, become an
 * ordinary "nothing found" or unchanged text; only a pattern that does not compile throws.
 */
#include "text/Regex.h"

#include "text/IcuString.h"

#include <stdexcept>

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace lumaro::text {

using icu_support::toIcu;
using icu_support::toUtf8;

std::string RegexMatch::group(std::size_t index) const
{
    if (index == 0)
        return text;
    // An index past the last group and a group that took no part both read as empty; groups holds
    // group 1 at position 0.
    if (index > groups.size() || !groups[index - 1])
        return {};
    return *groups[index - 1];
}

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    Options options;

    // A matcher over the UTF-8 bytes themselves, so match positions are byte offsets.
    struct Search {
        UText* utext = nullptr;
        std::unique_ptr<icu::RegexMatcher> matcher;
        // ICU allocates the UText, and it must be given back through utext_close.
        ~Search() { utext_close(utext); }
    };

    // Null when ICU cannot set up the matcher. The result refers to the bytes of text without
    // copying them, so text must outlive it.
    std::unique_ptr<Search> search(std::string_view text) const
    {
        auto s = std::make_unique<Search>();
        UErrorCode status = U_ZERO_ERROR;
        s->utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        s->matcher.reset(pattern->matcher(status));
        if (U_FAILURE(status) || !s->matcher)
            return nullptr;
        // The matcher is created without input; it must be given the text before any find.
        s->matcher->reset(s->utext);
        if (options.timeLimitSteps > 0)
            s->matcher->setTimeLimit(options.timeLimitSteps, status);
        return s;
    }

    // Valid only straight after a successful find, whose positions it reads. The strings are
    // copies, so the match may outlive the matcher and the text.
    static RegexMatch current(const icu::RegexMatcher& matcher, std::string_view text)
    {
        UErrorCode status = U_ZERO_ERROR;
        RegexMatch match;
        match.begin = static_cast<std::size_t>(matcher.start64(status));
        match.end = static_cast<std::size_t>(matcher.end64(status));
        match.text = std::string(text.substr(match.begin, match.end - match.begin));
        for (int32_t g = 1; g <= matcher.groupCount(); ++g) {
            const int64_t b = matcher.start64(g, status);
            const int64_t e = matcher.end64(g, status);
            // ICU reports -1 as the start of a group that took no part; it is stored as an empty
            // optional to keep the later groups at their numbers.
            if (b < 0 || U_FAILURE(status))
                match.groups.emplace_back();
            else
                match.groups.emplace_back(std::string(text.substr(static_cast<std::size_t>(b),
                    static_cast<std::size_t>(e - b))));
        }
        return match;
    }
};

Regex::Regex(std::string_view pattern) : Regex(pattern, Options {}) { }

Regex::Regex(std::string_view pattern, Options options) : impl_(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    impl_->options = options;
    impl_->pattern.reset(icu::RegexPattern::compile(toIcu(pattern),
        options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status))
        throw std::invalid_argument("invalid regular expression: " + std::string(pattern));
}

// Defaulted here, where Impl is complete, because the unique_ptr has to be able to delete it. A
// Regex that was moved from has no Impl and may only be assigned to or destroyed.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::contains(std::string_view text) const
{
    auto s = impl_->search(text);
    if (!s)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = s->matcher->find(status);
    // A search stopped by the time limit sets a failure status, so it counts as not found.
    return U_SUCCESS(status) && found;
}

bool Regex::matchesWhole(std::string_view text) const
{
    auto s = impl_->search(text);
    if (!s)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool matched = s->matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const
{
    auto s = impl_->search(text);
    if (!s)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!s->matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    return Impl::current(*s->matcher, text);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const
{
    std::vector<RegexMatch> out;
    auto s = impl_->search(text);
    if (!s)
        return out;
    UErrorCode status = U_ZERO_ERROR;
    // Each find resumes after the previous match. If the time limit strikes midway, the matches
    // already collected are still returned.
    while (s->matcher->find(status) && U_SUCCESS(status))
        out.push_back(Impl::current(*s->matcher, text));
    return out;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const
{
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string rather than copying it, so it needs a named variable that
    // lives as long as the matcher.
    const icu::UnicodeString input = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status))
        return std::string(text);
    if (impl_->options.timeLimitSteps > 0)
        matcher->setTimeLimit(impl_->options.timeLimitSteps, status);
    const icu::UnicodeString result = matcher->replaceAll(toIcu(replacement), status);
    // A timed-out or failed replacement leaves the text as it was.
    return U_SUCCESS(status) ? toUtf8(result) : std::string(text);
}

} // namespace lumaro::text

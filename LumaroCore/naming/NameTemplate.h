// The user's naming pattern: literal text with {title}, {date[:format]}, {kind} and
// {original} tokens, from which the base name of a renamed file is rendered. Validation
// throws NameTemplate::ValidationError with a French description; rendering never fails
// (an invalid pattern renders as the default one).
#pragma once

#include "naming/ContentSummary.h"
#include "text/Json.h"

#include <chrono>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace lumaro {

struct NameTemplate {
    class ValidationError;

    // The values for one file.
    struct Context {
        std::string title; // the cleaned title
        std::optional<std::chrono::system_clock::time_point> date;
        ContentSummary::Kind kind = ContentSummary::Kind::document;
        std::string originalBaseName; // the file's name without its extension
        std::string locale; // ICU identifier ("fr_FR"): kind words and date formatting
        std::string timeZone; // IANA identifier; empty for the system's
    };

    static constexpr std::string_view defaultPattern = "{date:yyyy-MM-dd} {title}";

    std::string pattern { defaultPattern };

    friend bool operator==(const NameTemplate&, const NameTemplate&) = default;

    // The template holding the default pattern.
    [[nodiscard]] static NameTemplate defaultTemplate() { return NameTemplate {}; }
    // "title", "date", "kind", "original".
    [[nodiscard]] static const std::set<std::string, std::less<>>& knownTokens();

    // Throws ValidationError for the first fault: unbalanced braces, then the first unknown
    // token, then a missing {title}.
    void validate() const;
    [[nodiscard]] bool isValid() const;
    // The sanitised base name for the context, possibly empty.
    [[nodiscard]] std::string render(const Context& context) const;
    // The word for a kind of content: French when the locale's language is "fr", else English.
    [[nodiscard]] static std::string kindLabel(ContentSummary::Kind kind, std::string_view locale);

    [[nodiscard]] Json toJson() const;
    // Throws DecodingError when "pattern" is missing or not a string; the pattern is not checked.
    [[nodiscard]] static NameTemplate fromJson(const Json& json);
};

class NameTemplate::ValidationError : public std::exception {
public:
    enum class Case { unknownToken, missingTitle, unbalancedBraces };

    [[nodiscard]] static ValidationError unknownToken(std::string name) { return ValidationError(Case::unknownToken, std::move(name)); }
    [[nodiscard]] static ValidationError missingTitle() { return ValidationError(Case::missingTitle, {}); }
    [[nodiscard]] static ValidationError unbalancedBraces() { return ValidationError(Case::unbalancedBraces, {}); }

    [[nodiscard]] Case errorCase() const { return case_; }
    // The unknown token's name; empty for the other cases.
    [[nodiscard]] const std::string& token() const { return token_; }
    // The French text, looked up in the core's localisation.
    [[nodiscard]] std::string description() const;
    [[nodiscard]] const char* what() const noexcept override;

    friend bool operator==(const ValidationError& a, const ValidationError& b)
    {
        return a.case_ == b.case_ && a.token_ == b.token_;
    }

private:
    ValidationError(Case c, std::string token) : case_(c), token_(std::move(token)) { }
    Case case_;
    std::string token_;
};

} // namespace lumaro

/*
 * Checks a naming pattern and fills it in for one file. One token expression serves both validate
 * and render, so they agree on what a token is. render falls back to the default pattern when
 * validation fails, copies literal text and token values in pattern order, tidies the gaps left by
 * empty values and sanitises the result last. The JSON functions carry the pattern as it stands,
 * without checking it.
 */
#include "naming/NameTemplate.h"

#include "naming/NamingPolicy.h"
#include "text/Dates.h"
#include "text/Localization.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <algorithm>

namespace lumaro {

namespace {

const text::Regex& tokenExpression()
{
    // Group 1 is the name, letters alone, and group 2 the optional format, which cannot contain
    // braces: "{date:yyyy-MM}" gives "date" and "yyyy-MM". Something like "{title2}" does not
    // match and is treated as literal text.
    static const text::Regex expression(R"(\{([a-zA-Z]+)(?::([^{}]*))?\})");
    return expression;
}

std::string withoutEndCharacters(std::string_view text, std::u32string_view set)
{
    const std::u32string scalars = text::scalars(text);
    std::size_t first = 0, last = scalars.size();
    while (first < last && set.find(scalars[first]) != std::u32string_view::npos)
        ++first;
    while (last > first && set.find(scalars[last - 1]) != std::u32string_view::npos)
        --last;
    return text::fromScalars(std::u32string_view(scalars).substr(first, last - first));
}

// What empty tokens leave behind: "()", "[]", doubled separators and spaces.
std::string tidied(const std::string& text)
{
    static const text::Regex emptyBrackets(R"(\(\s*\)|\[\s*\])");
    static const text::Regex separatorRuns(R"((?:\s*[-–—_·]\s*){2,})");
    static const text::Regex spaceRuns(R"(\s{2,})");
    // Brackets go first because removing them can bring separators together: "Bail - () - scan"
    // becomes "Bail -  - scan", then "Bail - scan". Token values are tidied too, so a title "a--b"
    // comes out as "a - b".
    std::string out = emptyBrackets.replaceAll(text, "");
    out = separatorRuns.replaceAll(out, " - ");
    out = spaceRuns.replaceAll(out, " ");
    return withoutEndCharacters(out, U" -_\u00B7");
}

} // namespace

const std::set<std::string, std::less<>>& NameTemplate::knownTokens()
{
    static const std::set<std::string, std::less<>> names { "title", "date", "kind", "original" };
    return names;
}

void NameTemplate::validate() const
{
    if (std::count(pattern.begin(), pattern.end(), '{') != std::count(pattern.begin(), pattern.end(), '}'))
        throw ValidationError::unbalancedBraces();
    bool hasTitle = false;
    for (const auto& token : tokenExpression().allMatches(pattern)) {
        const std::string name = token.group(1);
        if (!knownTokens().contains(name))
            throw ValidationError::unknownToken(name);
        hasTitle = hasTitle || name == "title";
    }
    if (!hasTitle)
        throw ValidationError::missingTitle();
}

bool NameTemplate::isValid() const
{
    try {
        validate();
        return true;
    } catch (const ValidationError&) {
        return false;
    }
}

std::string NameTemplate::render(const Context& context) const
{
    // The conditional yields a temporary string in both cases, and binding it to the reference
    // keeps it alive to the end of the function.
    const std::string& used = isValid() ? pattern : std::string(defaultPattern);
    std::string out;
    std::size_t copied = 0;
    for (const auto& token : tokenExpression().allMatches(used)) {
        // copied is the offset of the first pattern byte not yet handled. In the default pattern
        // the date token spans 0 to 17 and the title starts at 18, so the second pass copies the
        // one space between them. Matches come from the pattern alone, so braces inside a title
        // are not expanded.
        out.append(used, copied, token.begin - copied);
        copied = token.end;
        const std::string name = token.group(1);
        if (name == "title") {
            out += context.title;
        } else if (name == "date") {
            if (context.date) {
                // An empty format, as in "{date:}", gets the ISO form; without a date the token
                // adds nothing and tidied closes the gap.
                const std::string format = token.group(2).empty() ? "yyyy-MM-dd" : token.group(2);
                out += text::formatDate(*context.date, format, context.locale, context.timeZone);
            }
        } else if (name == "kind") {
            out += kindLabel(context.kind, context.locale);
        } else if (name == "original") {
            out += context.originalBaseName;
        }
    }
    out.append(used, copied);
    // Sanitising comes last so that it also covers what the values and date format bring in: a
    // date written "15/03/2024" ends up as "15-03-2024".
    return NamingPolicy::sanitize(tidied(out));
}

std::string NameTemplate::kindLabel(ContentSummary::Kind kind, std::string_view locale)
{
    using Kind = ContentSummary::Kind;
    const bool french = text::languageCode(locale) == "fr";
    switch (kind) {
    case Kind::screenshot:
        return french ? "Capture" : "Screenshot";
    case Kind::photo:
        return "Photo";
    case Kind::image:
        return "Image";
    case Kind::pdf:
        return "PDF";
    case Kind::document:
        return "Document";
    case Kind::spreadsheet:
        return french ? "Tableur" : "Spreadsheet";
    case Kind::presentation:
        return french ? "Présentation" : "Presentation";
    case Kind::email:
        return french ? "E-mail" : "Email";
    case Kind::audio:
        return "Audio";
    case Kind::video:
        return french ? "Vidéo" : "Video";
    case Kind::ebook:
        return french ? "Livre" : "Book";
    }
    return "Document";
}

Json NameTemplate::toJson() const
{
    Json json = Json::object();
    json["pattern"] = pattern;
    return json;
}

NameTemplate NameTemplate::fromJson(const Json& json)
{
    // An invalid stored pattern still loads; render then uses the default while the stored text
    // stays available.
    return NameTemplate { json::requiredString(json, "pattern") };
}

std::string NameTemplate::ValidationError::description() const
{
    switch (case_) {
    case Case::unknownToken: {
        return text::localizedWith("Jeton inconnu : {%1}.", { token_ });
    }
    case Case::missingTitle:
        return text::localized("Le modèle doit contenir {title}.");
    case Case::unbalancedBraces:
        return text::localized("Accolades non appariées.");
    }
    return {};
}

const char* NameTemplate::ValidationError::what() const noexcept
{
    // Literals keep this noexcept function free of allocation; the unknown token's name is found
    // in token() and description() instead.
    switch (case_) {
    case Case::unknownToken:
        return "unknownToken";
    case Case::missingTitle:
        return "missingTitle";
    case Case::unbalancedBraces:
        return "unbalancedBraces";
    }
    return "NameTemplate::ValidationError";
}

} // namespace lumaro

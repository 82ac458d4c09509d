#include "naming/DocumentPeriodExtractor.h"

#include "naming/ConfidenceScorer.h"
#include "text/Dates.h"
#include "text/Join.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

namespace lumaro::DocumentPeriodExtractor {

namespace {

// The texts come from files; none of these patterns backtracks badly, but a bound costs nothing.
constexpr int matchTimeLimit = 2000;
constexpr std::size_t openingLength = 800; // characters that decide whether a document is periodic

constexpr std::string_view datePattern = R"((\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2,4}))";
constexpr std::string_view labelSeparator = R"(\s*:?\s*)";

text::Regex compiled(std::string_view pattern) { return text::Regex(pattern, { .timeLimitSteps = matchTimeLimit }); }

// One expression per keyword, in table order; "releve" alone is too common in running text
// and counts only at a line start or followed by what is being stated.
const std::vector<std::vector<text::Regex>>& keywordExpressions()
{
    static const std::vector<std::vector<text::Regex>> expressions = [] {
        std::vector<std::vector<text::Regex>> all;
        for (const std::string_view keyword : keywords()) {
            std::vector<text::Regex> forKeyword;
            if (keyword == "releve") {
                forKeyword.push_back(compiled(R"((?m)^\s*releve\b)"));
                forKeyword.push_back(compiled(R"(\breleve\s+(de|carte|compte)\b)"));
            } else {
                forKeyword.push_back(compiled("\\b" + std::string(keyword) + "\\b"));
            }
            all.push_back(std::move(forKeyword));
        }
        return all;
    }();
    return expressions;
}

const text::Regex& rangeExpression()
{
    static const text::Regex expression = compiled(
        R"(\bdu\s+(\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2,4})\s+au\s+(\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2,4}))");
    return expression;
}

const text::Regex& dateExpression()
{
    static const text::Regex expression = compiled(datePattern);
    return expression;
}

const std::vector<text::Regex>& labelledDateExpressions()
{
    static const std::vector<text::Regex> expressions = [] {
        std::vector<text::Regex> all;
        for (const std::string_view label : dateLabels())
            all.push_back(compiled(std::string(label) + std::string(labelSeparator) + std::string(datePattern)));
        return all;
    }();
    return expressions;
}

// Longest names first, so that the alternation never stops at a shorter name inside a longer one.
const text::Regex& monthAndYearExpression()
{
    static const text::Regex expression = [] {
        std::vector<std::string> names;
        for (const auto& entry : ConfidenceScorer::monthNumbers())
            names.push_back(entry.first);
        std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return text::characterCount(a) > text::characterCount(b);
        });
        std::string alternation;
        for (const auto& name : names) {
            if (!alternation.empty())
                alternation += '|';
            alternation += name;
        }
        return compiled("\\b(" + alternation + R"()\s+(20\d{2})\b)");
    }();
    return expression;
}

// Plain ASCII decimal digits only; anything else (other scripts' digits, signs, overflow) is no number.
std::optional<std::int64_t> decimal(std::string_view digits)
{
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int64_t daysInMonth(std::int64_t month, std::int64_t year)
{
    static constexpr std::array<std::int64_t, 12> days { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month == 2 && isLeapYear(year))
        return 29;
    return days.at(static_cast<std::size_t>(month - 1));
}

std::optional<Period> monthAndYear(std::string_view folded)
{
    const auto match = monthAndYearExpression().firstMatch(folded);
    if (!match)
        return std::nullopt;
    // Only a plain space separates the pieces; a month joined to its year by another kind of
    // space stays one piece and names no month.
    const auto pieces = text::splitAtSpaces(match->text);
    if (pieces.empty())
        return std::nullopt;
    const auto& months = ConfidenceScorer::monthNumbers();
    const auto month = months.find(pieces.front());
    const auto year = decimal(pieces.back());
    if (month == months.end() || !year)
        return std::nullopt;
    return Period { month->second, *year };
}

} // namespace

const std::array<std::string_view, 16>& keywords()
{
    static constexpr std::array<std::string_view, 16> table { "bulletin de paie", "bulletin de salaire",
        "fiche de paie", "releve", "facture", "quittance", "avis d'echeance", "echeancier", "avis d'imposition",
        "note de frais", "invoice", "statement", "payslip", "pay slip", "receipt", "recu" };
    return table;
}

const std::array<std::string_view, 3>& dateLabels()
{
    static constexpr std::array<std::string_view, 3> table {
        "(date d'arrete|arrete au|date d'emission|emis le|invoice date|statement date)",
        "(date de facture|date de facturation|facture du)",
        "(date du releve|date de releve|date d'operation|date :|date:)",
    };
    return table;
}

// Folded for case and diacritics, with the typographic apostrophe made plain, as the
// tables are written: "Avis d’échéance" must read like "avis d'echeance".
std::string comparable(std::string_view text)
{
    static const text::Regex apostrophes("[\\x{2019}\\x{02BC}]");
    return apostrophes.replaceAll(text::folded(text), "'");
}

bool isPeriodDocument(std::string_view text)
{
    const std::string opening = comparable(text::prefixCharacters(text, openingLength));
    for (const auto& forKeyword : keywordExpressions())
        for (const auto& expression : forKeyword)
            if (expression.contains(opening))
                return true;
    return false;
}

std::optional<Period> extract(std::string_view text, bool allowMonthNames)
{
    const std::string folded = comparable(text);

    // The end of a stated range is the period; its start only when the end is impossible.
    // Only the first range counts.
    if (const auto range = rangeExpression().firstMatch(folded))
        if (auto found = lastValidDate(range->text))
            return found;

    for (const auto& expression : labelledDateExpressions())
        if (const auto labelled = expression.firstMatch(folded))
            if (auto found = lastValidDate(labelled->text))
                return found;

    if (!allowMonthNames)
        return std::nullopt;
    return monthAndYear(folded);
}

std::optional<Period> detect(std::string_view text, bool allowMonthNames)
{
    if (!isPeriodDocument(text))
        return std::nullopt;
    return extract(text, allowMonthNames);
}

std::optional<Period> period(std::string_view day, std::string_view month, std::string_view year)
{
    const auto a = decimal(day);
    const auto b = decimal(month);
    auto y = decimal(year);
    if (!a || !b || !y)
        return std::nullopt;
    // Two-digit years: 70 to 99 are the last century's ("31/12/95" is December 1995).
    if (*y <= 99)
        *y += *y >= 70 ? 1900 : 2000;
    if (*y < 1990 || *y > 2100)
        return std::nullopt;
    std::int64_t d = *a;
    std::int64_t m = *b;
    // A month-first date that cannot be read day-first.
    if (*a <= 12 && *b >= 13)
        std::swap(d, m);
    if (m < 1 || m > 12 || d < 1)
        return std::nullopt;
    if (d > daysInMonth(m, *y))
        return std::nullopt;
    return Period { m, *y };
}

std::optional<Period> lastValidDate(std::string_view text)
{
    const auto matches = dateExpression().allMatches(text);
    for (auto match = matches.rbegin(); match != matches.rend(); ++match)
        if (auto found = period(match->group(1), match->group(2), match->group(3)))
            return found;
    return std::nullopt;
}

std::string localizedDescription(const Period& period, std::string_view locale)
{
    // The 15th, at noon in UTC, formatted in UTC: no time zone can move it to another month.
    std::optional<text::TimePoint> middle;
    if (period.month >= 1 && period.month <= 12 && period.year >= 1 && period.year <= 9999)
        middle = text::makeDate(static_cast<int>(period.year), static_cast<int>(period.month), 15, "UTC", 12);
    if (!middle)
        return std::to_string(period.month) + "/" + std::to_string(period.year);
    return text::formatDate(*middle, text::bestPattern("MMMMyyyy", locale), locale, "UTC");
}

} // namespace lumaro::DocumentPeriodExtractor

/*
 * Turns free text into a file name that respects a byte limit. sanitize composes the text,
 * replaces or drops unsuitable scalars, collapses white space and strips dots and spaces from the
 * ends. fileName builds on it, adds the collision number and extension, and shortens the base
 * before it touches the suffix. Title lengths are counted in characters and file names in UTF-8
 * bytes, so the two limits are not interchangeable.
 */
#include "naming/NamingPolicy.h"

#include "text/Localization.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <algorithm>
#include <limits>

namespace lumaro {

bool isForbiddenNameCharacter(char32_t c)
{
    switch (c) {
    case U'/': case U':': case U'\\': case U'?': case U'*': case U'"': case U'<': case U'>': case U'|':
        return true;
    default:
        return false;
    }
}

std::string collapsedWhitespace(std::string_view text)
{
    // The two no-break spaces are listed explicitly so that the result does not depend on \s
    // covering them.
    static const text::Regex spaceRuns(R"([\s\x{00A0}\x{202F}]+)");
    return text::trimmed(spaceRuns.replaceAll(text, " "));
}

std::string shortenedAtWord(std::string text, std::size_t maxCharacters)
{
    auto characters = text::characters(text);
    if (characters.size() <= maxCharacters)
        return text;
    characters.resize(maxCharacters);
    const auto space = std::find(characters.rbegin(), characters.rend(), " ");
    if (space != characters.rend()) {
        // This is the index of the last space. With a limit of 10, "contrat de location" is first
        // cut to "contrat de"; the space at 7 is at least 5, so "contrat" remains. A space before
        // the halfway point is ignored and the hard cut stands.
        const auto before = static_cast<std::size_t>(characters.rend() - space - 1);
        if (before >= maxCharacters / 2)
            characters.resize(before);
    }
    std::string shortened;
    for (const auto& character : characters)
        shortened += character;
    return shortened;
}

std::string NamingPolicy::sanitize(std::string_view input)
{
    std::u32string out;
    for (char32_t c : text::scalars(text::nfc(input))) {
        // White-space controls separate words: they become a space rather than joining them.
        if (c == U'\t' || text::isNewlineScalar(c)) {
            out.push_back(U' ');
            continue;
        }
        // This must follow the white-space test, because tabs and line feeds are control
        // characters too and would be dropped here, joining the words around them.
        if (text::isControlScalar(c))
            continue;
        // Tested before the general check, which also accepts these two and would turn them into
        // spaces.
        if (c == U'/' || c == U':')
            out.push_back(U'-');
        else if (isForbiddenNameCharacter(c))
            out.push_back(U' ');
        else
            out.push_back(c);
    }
    std::string result = collapsedWhitespace(text::fromScalars(out));
    std::size_t first = 0;
    // Dots and spaces are stripped together, so a mixed end such as ". ." disappears whole. Both
    // are single ASCII bytes, which never occur inside a multi-byte UTF-8 character.
    while (first < result.size() && (result[first] == '.' || result[first] == ' '))
        ++first;
    std::size_t last = result.size();
    while (last > first && (result[last - 1] == '.' || result[last - 1] == ' '))
        --last;
    return result.substr(first, last - first);
}

std::string NamingPolicy::fileName(std::string_view baseName, std::string_view extension,
    std::optional<int> collisionIndex) const
{
    std::string base = sanitize(baseName);
    if (base.empty())
        base = text::localized("Sans titre");

    const std::string extensionPart = extension.empty() ? std::string() : "." + std::string(extension);
    std::string suffix = (collisionIndex ? " " + std::to_string(*collisionIndex) : std::string()) + extensionPart;
    constexpr std::size_t maxNumberedSuffixBytes = 200;
    // The limit covers the space, number, dot and extension together; beyond it the number is left
    // out and the extension kept.
    if (collisionIndex && suffix.size() > maxNumberedSuffixBytes)
        suffix = extensionPart;

    const std::size_t budget = maxFileNameBytes > 0 ? static_cast<std::size_t>(maxFileNameBytes) : 0;
    if (base.size() + suffix.size() > budget) {
        // Whole characters come off the end of the base, down to a single one.
        auto characters = text::characters(base);
        std::size_t bytes = base.size();
        // Subtracting each removed character's own byte count keeps multi-byte characters whole.
        // With a budget of 255 and the suffix " 2.pdf" of 6 bytes, an ASCII base of 260 is cut to
        // 249.
        while (bytes + suffix.size() > budget && characters.size() >= 2) {
            bytes -= characters.back().size();
            characters.pop_back();
        }
        base.resize(bytes);
    }
    // Still too long means the base is down to one character, so now the suffix gives way: with a
    // budget of 255, a base "a" leaves 254 bytes for it.
    if (base.size() + suffix.size() > budget) {
        const std::size_t room = budget > base.size() ? budget - base.size() : 0;
        suffix = text::prefixFittingBytes(suffix, room);
        // A single character longer than the whole budget is cut at a scalar boundary, so
        // that the name always fits.
        if (base.size() > budget) {
            std::string cut = text::prefixFittingBytesByScalar(base, budget);
            base = cut.empty() ? text::fromScalar(text::scalars(base).front()) : cut;
        }
    }
    return base + suffix;
}

Json NamingPolicy::toJson() const
{
    Json json = Json::object();
    json["maxTitleLength"] = maxTitleLength;
    json["maxFileNameBytes"] = maxFileNameBytes;
    return json;
}

NamingPolicy NamingPolicy::fromJson(const Json& json)
{
    const auto positiveInt = [&](const char* key) {
        const std::int64_t value = json::requiredInt(json, key);
        // The range is checked on the 64-bit value, before the cast to int could change it.
        if (value <= 0 || value > std::numeric_limits<int>::max())
            throw DecodingError(std::string("\"") + key + "\" must be a positive integer");
        return static_cast<int>(value);
    };
    return NamingPolicy { positiveInt("maxTitleLength"), positiveInt("maxFileNameBytes") };
}

} // namespace lumaro

// The description of a file that the language model receives: French, one fact per line,
// numbers never localised (only the period's month and year follow the locale).
#include "naming/ContentSummary.h"

#include "naming/DocumentPeriodExtractor.h"
#include "text/Join.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace lumaro {

namespace {

constexpr std::size_t maxPromptLabels = 5;

std::string_view frenchKindWord(ContentSummary::Kind kind)
{
    static constexpr std::array<std::string_view, 11> words { "capture d'écran", "photo", "image", "document PDF",
        "document texte", "tableur", "présentation", "courrier électronique", "enregistrement audio", "vidéo",
        "livre numérique" };
    return words.at(static_cast<std::size_t>(kind));
}

// "%.2f" without the C locale: std::to_chars always writes a full stop.
std::string twoDecimals(double value)
{
    std::array<char, 400> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer.data(), result.ptr);
}

// Seconds rounded half away from zero; nothing for a length no reader can measure.
std::optional<std::int64_t> roundedSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double rounded = std::round(seconds);
    // 2^63 itself does not fit; every double below it does.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit || rounded < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

} // namespace

std::string ContentSummary::promptDescription(std::string_view locale) const
{
    std::vector<std::string> out;

    std::string kindLine = "Type : " + std::string(frenchKindWord(kind));
    if (formatName)
        kindLine += " (" + *formatName + ")";
    out.push_back(std::move(kindLine));

    if (duration)
        if (const auto seconds = roundedSeconds(*duration))
            out.push_back("Durée : " + std::to_string(*seconds) + " s");
    if (textFromSpeech)
        out.emplace_back("Le texte est une transcription automatique de la parole.");
    if (documentTitle)
        out.push_back("Titre des métadonnées : " + *documentTitle);
    if (pageCount)
        out.push_back("Pages : " + std::to_string(*pageCount));
    if (period)
        out.push_back("Période détectée : " + DocumentPeriodExtractor::localizedDescription(*period, locale));
    if (!labels.empty()) {
        std::string line = "Contenu visuel détecté (labels anglais) : ";
        for (std::size_t i = 0; i < labels.size() && i < maxPromptLabels; ++i) {
            if (i > 0)
                line += ", ";
            line += labels[i].identifier + " (" + twoDecimals(labels[i].confidence) + ")";
        }
        out.push_back(std::move(line));
    }

    const std::string summaryText = text();
    if (summaryText.empty()) {
        out.emplace_back("Texte lu : aucun");
    } else {
        out.emplace_back("Texte lu :");
        out.emplace_back("\"\"\"");
        out.push_back(summaryText);
        out.emplace_back("\"\"\"");
    }

    return text::joined(out, "\n");
}

} // namespace lumaro

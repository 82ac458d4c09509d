// What a content reader found in one file, condensed into the record that every naming
// step reads. A plain value; the summary text is recomputed from the lines on each access.
#pragma once

#include "naming/Period.h"
#include "text/Json.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

struct ContentSummary {
    enum class Kind { screenshot, photo, image, pdf, document, spreadsheet, presentation, email, audio, video, ebook };

    struct Label {
        std::string identifier;
        double confidence = 0;
        friend bool operator==(const Label&, const Label&) = default;
    };

    static constexpr std::size_t maxTextLength = 1500;

    Kind kind = Kind::document;
    std::vector<std::string> lines;
    std::vector<Label> labels;
    std::optional<std::string> documentTitle;
    std::optional<std::int64_t> pageCount;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    std::optional<std::chrono::system_clock::time_point> date;
    bool textFromOCR = false;
    std::optional<DocumentPeriodExtractor::Period> period;
    std::optional<double> duration;
    bool textFromSpeech = false;
    std::optional<std::string> formatName;

    friend bool operator==(const ContentSummary&, const ContentSummary&) = default;

    // The lines joined by line feeds, capped at maxTextLength characters.
    [[nodiscard]] std::string text() const;
    // Letters of the capped text.
    [[nodiscard]] std::int64_t letterCount() const;
    // The description given to the language model.
    [[nodiscard]] std::string promptDescription(std::string_view locale) const;

    [[nodiscard]] Json toJson() const;
    // Throws DecodingError when a required key is missing or a value has the wrong type.
    [[nodiscard]] static ContentSummary fromJson(const Json& json);
};

[[nodiscard]] std::string_view rawValue(ContentSummary::Kind kind);
[[nodiscard]] std::optional<ContentSummary::Kind> kindFromRawValue(std::string_view raw);
[[nodiscard]] const std::vector<ContentSummary::Kind>& allKinds();

} // namespace lumaro

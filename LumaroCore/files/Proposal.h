// One proposed rename of one file: what was read, the title chosen, the base name rendered
// from the user's template, where the title came from and how far it can be trusted. A
// plain value identified by its random id; nothing in it refers back to the pipeline.
#pragma once

#include "files/FileIdentity.h"
#include "naming/ConfidenceScorer.h"
#include "naming/ContentSummary.h"
#include "naming/NamingPolicy.h"
#include "platform/Uuid.h"
#include "text/Json.h"

#include <filesystem>
#include <optional>
#include <string>

namespace lumaro {

struct Proposal {
    Uuid id;
    std::filesystem::path url; // where the file was when it was analysed
    std::optional<FileIdentity> identity; // read before the analysis; absent when unreadable
    std::string title; // the final title that went into the template
    std::string baseName; // the template's result, without extension
    ConfidenceScorer::Source source = ConfidenceScorer::Source::fallback;
    double confidence = 0; // 0 to 1, in hundredths
    ContentSummary summary;
    double summarizeSeconds = 0;
    double generateSeconds = 0;
    NamingPolicy policy;

    // Every field, floating-point values by ordinary equality.
    friend bool operator==(const Proposal&, const Proposal&) = default;

    // The name the proposal stands for: the base name and the file's extension, under the
    // proposal's own policy, without collision number.
    [[nodiscard]] std::string fileName() const;
    // The file's name when it was analysed.
    [[nodiscard]] std::string originalName() const;

    // Keys in field order; "identity" only when present.
    [[nodiscard]] Json toJson() const;
    // Throws DecodingError when a required key is missing or a value has the wrong type.
    [[nodiscard]] static Proposal fromJson(const Json& json);
};

} // namespace lumaro

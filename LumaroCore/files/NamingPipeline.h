// Turns one file into a pipeline outcome: reads it into a content summary, takes a title
// from the language model (or the fallback generator), cleans it, gives a model title the
// spelling the file itself uses and the document's period, renders the user's template and
// refuses a name that would not change. It touches the file only through the summariser
// and the identity read, and never renames anything. Built per file and dropped after.
#pragma once

#include "extraction/Summarizing.h"
#include "files/FileIdentity.h"
#include "files/PipelineOutcome.h"
#include "files/Proposal.h"
#include "naming/ConfidenceScorer.h"
#include "naming/ContentSummary.h"
#include "naming/FallbackNameGenerator.h"
#include "naming/NameTemplate.h"
#include "naming/NamingPolicy.h"
#include "naming/TitleGenerating.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace lumaro {

struct NamingPipeline {
    struct TitleChoice {
        std::optional<std::string> title;
        ConfidenceScorer::Source source = ConfidenceScorer::Source::fallback;
        friend bool operator==(const TitleChoice&, const TitleChoice&) = default;
    };

    // The in-process router unless the caller reads through the confined worker.
    std::shared_ptr<const Summarizing> summarizer;
    std::shared_ptr<TitleGenerating> generator; // the language model; null when unavailable
    FallbackNameGenerator fallback { 6 };
    NamingPolicy policy;
    NameTemplate nameTemplate; // ("template" is a C++ keyword)
    ConfidenceScorer scorer { 20, 0.55 };
    std::string locale; // month names, folding, period text and template ("fr_FR")

    // Without a summariser, the in-process router, recognition in fr-FR then en-US.
    NamingPipeline(std::shared_ptr<TitleGenerating> generator, std::string templatePattern, std::string locale,
        NamingPolicy policy, std::shared_ptr<const Summarizing> summarizer = nullptr);

    // Throws the summariser's SummarizerError unchanged, and unreadable for a name that is
    // not valid UTF-8 (no marker or record may carry a lossy name). A stop, whenever it
    // comes, ends it with CancellationError: never a fallback proposal.
    [[nodiscard]] PipelineOutcome propose(const std::filesystem::path& url, std::stop_token stop = {}) const;
    // The steps after reading: title, template, same-name test, score.
    [[nodiscard]] PipelineOutcome outcome(const std::filesystem::path& url, std::optional<FileIdentity> identity,
        ContentSummary summary, double summarizeSeconds, std::stop_token stop = {}) const;

    // The model's title, cleaned, cased and dated; else the cleaned fallback title. Never throws
    // for a generator's failure; throws CancellationError once stop is asked.
    [[nodiscard]] TitleChoice title(const ContentSummary& summary, std::stop_token stop = {}) const;
    // Title words spelled as the summary text mostly spells them (acronyms, names).
    [[nodiscard]] std::string restoringCasing(std::string_view title, const ContentSummary& summary) const;
    // The summary's period appended, within the title length, unless the title names its month.
    [[nodiscard]] std::string appendingPeriod(std::string_view title, const ContentSummary& summary) const;
    // The base name for a title the user typed; nothing when the clean-up leaves no title.
    [[nodiscard]] std::optional<std::string> baseName(std::string_view editedTitle, const Proposal& proposal) const;

private:
    [[nodiscard]] std::string render(std::string title, const ContentSummary& summary,
        const std::filesystem::path& url) const;
};

} // namespace lumaro

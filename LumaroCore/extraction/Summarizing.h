// What the naming pipeline reads files through: the in-process router (Summarizer) or the
// client of the confined reading worker (ReaderProcess). Either gives the content summary
// or throws SummarizerError; a stop request ends the read with CancellationError.
#pragma once

#include "naming/ContentSummary.h"

#include <filesystem>
#include <stop_token>

namespace lumaro {

struct Summarizing {
    virtual ~Summarizing() = default;
    [[nodiscard]] virtual ContentSummary summarize(const std::filesystem::path& url, std::stop_token stop = {}) const = 0;
};

} // namespace lumaro

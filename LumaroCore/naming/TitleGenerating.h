// The interface that both title generators (the language model and the fallback) share,
// and the one error they report. The pipeline treats every failure alike: it goes on with
// the fallback title.
#pragma once

#include "naming/ContentSummary.h"

#include <stdexcept>
#include <stop_token>
#include <string>

namespace lumaro {

class NameGenerationError : public std::exception {
public:
    enum class Case { modelUnavailable, timeout, busy, nothingToPropose };

    [[nodiscard]] static NameGenerationError modelUnavailable(std::string reason)
    {
        return NameGenerationError(Case::modelUnavailable, std::move(reason));
    }
    [[nodiscard]] static NameGenerationError timeout() { return NameGenerationError(Case::timeout, {}); }
    [[nodiscard]] static NameGenerationError busy() { return NameGenerationError(Case::busy, {}); }
    [[nodiscard]] static NameGenerationError nothingToPropose() { return NameGenerationError(Case::nothingToPropose, {}); }

    [[nodiscard]] Case errorCase() const { return case_; }
    // The French reason of modelUnavailable; empty for the other cases.
    [[nodiscard]] const std::string& reason() const { return reason_; }
    [[nodiscard]] const char* what() const noexcept override;

    friend bool operator==(const NameGenerationError& a, const NameGenerationError& b)
    {
        return a.case_ == b.case_ && a.reason_ == b.reason_;
    }

private:
    NameGenerationError(Case c, std::string reason) : case_(c), reason_(std::move(reason)) { }
    Case case_;
    std::string reason_;
};

class TitleGenerating {
public:
    virtual ~TitleGenerating() = default;
    // A raw title (not yet cleaned) for the summary. Blocks; honours the stop token.
    // Throws NameGenerationError, or passes on the errors of the services it uses.
    [[nodiscard]] virtual std::string generateTitle(const ContentSummary& summary, std::stop_token stop) = 0;
};

} // namespace lumaro

// The naming pipeline's whole answer for one file: a proposal, or no proposal with one of
// two fixed reasons and the summary that was read. Coded as {"proposal": <proposal>} or
// {"nothing": {"reason": ..., "summary": ...}}, the form the propose tool prints.
#pragma once

#include "files/Proposal.h"
#include "naming/ContentSummary.h"
#include "text/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lumaro {

struct PipelineOutcome {
    struct Nothing {
        std::string reason;
        std::optional<ContentSummary> summary;
        friend bool operator==(const Nothing&, const Nothing&) = default;
    };

    // The reasons, used as they stand (never translated).
    static constexpr std::string_view noUsableContent = "Aucun contenu exploitable";
    static constexpr std::string_view sameName = "Nom identique";

    std::variant<Proposal, Nothing> value;

    friend bool operator==(const PipelineOutcome&, const PipelineOutcome&) = default;

    [[nodiscard]] static PipelineOutcome proposal(Proposal made) { return { std::move(made) }; }
    [[nodiscard]] static PipelineOutcome nothing(std::string_view reason, std::optional<ContentSummary> summary)
    {
        return { Nothing { std::string(reason), std::move(summary) } };
    }

    // Nothing when the outcome is no proposal.
    [[nodiscard]] const Proposal* asProposal() const { return std::get_if<Proposal>(&value); }
    [[nodiscard]] const Nothing* asNothing() const { return std::get_if<Nothing>(&value); }

    [[nodiscard]] Json toJson() const;
    // Throws DecodingError unless the object holds exactly one of the two cases; other
    // members, such as the propose tool's "file", are ignored.
    [[nodiscard]] static PipelineOutcome fromJson(const Json& json);
};

} // namespace lumaro

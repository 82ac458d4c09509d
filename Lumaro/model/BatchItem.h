// One analysed file of a batch, as the user reviews it: the proposal the pipeline made (never
// changed), the title the user may edit, whether applying the batch renames it, and what
// applying did. A plain value identified by its proposal's id; Batch holds the list.
#pragma once

#include "files/Proposal.h"
#include "platform/Uuid.h"

#include <string>

namespace lumaro {

struct BatchItem {
    // Two states are equal when they are the same case with the same text.
    class State {
    public:
        enum class Case { renamed, failed, proposed };

        // Proposed.
        State() = default;
        // Applied: the file now bears this name.
        [[nodiscard]] static State renamed(std::string fileName) { return State(Case::renamed, std::move(fileName)); }
        // Applying failed; the message says why, for the user.
        [[nodiscard]] static State failed(std::string message) { return State(Case::failed, std::move(message)); }
        // Not applied yet, or applied and then undone.
        [[nodiscard]] static State proposed() { return State(); }

        [[nodiscard]] Case stateCase() const { return case_; }
        // The new name for renamed, the message for failed, empty for proposed.
        [[nodiscard]] const std::string& text() const { return text_; }

        friend bool operator==(const State&, const State&) = default;

    private:
        State(Case c, std::string text) : case_(c), text_(std::move(text)) { }
        Case case_ = Case::proposed;
        std::string text_;
    };

    Proposal proposal;
    std::string title;
    bool selected = false;
    State state;

    // A new item: the proposal's title, selected exactly when the threshold is less than or
    // equal to the proposal's confidence, proposed.
    [[nodiscard]] static BatchItem make(Proposal proposal, double autoThreshold);

    [[nodiscard]] const Uuid& id() const { return proposal.id; }

    friend bool operator==(const BatchItem&, const BatchItem&) = default;
};

} // namespace lumaro

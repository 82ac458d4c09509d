// A proposal for a new file that waits for the user, with the watched folder it came from.
// Identified by its proposal's id, which is all a notification answer carries; equal when
// the proposals and the folders are equal.
#pragma once

#include "files/Proposal.h"
#include "platform/Uuid.h"

namespace lumaro {

struct PendingProposal {
    Proposal proposal;
    Uuid folderID;

    [[nodiscard]] const Uuid& id() const { return proposal.id; }

    friend bool operator==(const PendingProposal&, const PendingProposal&) = default;
};

} // namespace lumaro

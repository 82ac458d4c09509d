/*
 * Copies the title and tests the confidence before the proposal is moved into the item.
 */
#include "model/BatchItem.h"

namespace lumaro {

BatchItem BatchItem::make(Proposal proposal, double autoThreshold)
{
    BatchItem item;
    item.title = proposal.title;
    item.selected = autoThreshold <= proposal.confidence;
    item.proposal = std::move(proposal);
    return item;
}

} // namespace lumaro

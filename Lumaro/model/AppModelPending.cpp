// What happens to a proposal waiting for the user: accepted as proposed or with an edited
// title, ignored, all ignored at once, or removed with its notification. Each operation
// looks the proposal up by its id, which is all a notification answer carries, so a second
// answer for the same proposal only reports it as out of date.
#include "model/AppModel.h"

#include "text/Localization.h"

#include <algorithm>

namespace lumaro {

std::optional<PendingProposal> AppModel::currentPending(Uuid id)
{
    const auto found
        = std::ranges::find_if(pending_, [&](const PendingProposal& entry) { return entry.id() == id; });
    if (found != pending_.end())
        return *found;
    notifier_.remove(id);
    setLastError(text::localized("Cette proposition n'est plus d'actualité."));
    return std::nullopt;
}

void AppModel::accept(Uuid id, const std::optional<std::string>& title)
{
    const std::optional<PendingProposal> entry = currentPending(id);
    if (!entry)
        return;
    std::optional<std::string> baseName = entry->proposal.baseName;
    if (title)
        baseName = makePipeline().baseName(*title, entry->proposal);
    if (!baseName) {
        setLastError(text::localized("Titre vide."));
        return;
    }
    const CommitOutcome outcome = commitRename(entry->proposal, *baseName, false, std::nullopt);
    if (outcome.kind == CommitOutcome::Kind::failed)
        return; // the commit has shown why and recorded the failure; the proposal stays
    removePending(id);
}

void AppModel::ignore(Uuid id)
{
    const std::optional<PendingProposal> entry = currentPending(id);
    if (!entry)
        return;
    removePending(id);
    markHandled(entry->proposal.url, entry->proposal.identity, ProcessedMarker::State::ignored);
}

void AppModel::ignoreAll()
{
    const std::vector<PendingProposal> entries = pending_;
    for (const PendingProposal& entry : entries)
        ignore(entry.id());
}

void AppModel::removePending(Uuid id)
{
    const auto found
        = std::ranges::find_if(pending_, [&](const PendingProposal& entry) { return entry.id() == id; });
    if (found != pending_.end() && found->proposal.identity)
        inFlight.erase(*found->proposal.identity);
    std::vector<PendingProposal> kept;
    std::ranges::copy_if(
        pending_, std::back_inserter(kept), [&](const PendingProposal& entry) { return entry.id() != id; });
    setPending(std::move(kept));
    notifier_.remove(id);
}

void AppModel::appendPending(PendingProposal proposal)
{
    std::vector<PendingProposal> grown = pending_;
    grown.push_back(std::move(proposal));
    setPending(std::move(grown));
}

} // namespace lumaro

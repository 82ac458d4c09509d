/*
 * Keeps the waiting list and the notifications on the screen in step, and turns each answer into a
 * rename, a marker or a plain removal. Every change builds a new vector and passes it to set(),
 * which tells the watchers. Accept drops its entry only once the journal's rename has not failed,
 * while ignore drops it before the marker is written; both work on the copy that current() gives
 * them.
 */
#include "model/PendingProposals.h"

#include "files/ProcessedMarker.h"
#include "text/Localization.h"

#include <algorithm>
#include <chrono>

namespace lumaro {

PendingProposals::PendingProposals(
    RenameJournal& journal, const FileReading& reading, Notifier& notifier, LastError& lastError)
    : journal_(journal)
    , reading_(reading)
    , notifier_(notifier)
    , lastError_(lastError)
{
}

void PendingProposals::add(PendingProposal proposal)
{
    std::vector<PendingProposal> grown = get();
    grown.push_back(proposal);
    set(std::move(grown));
    // Posted after set(), so an answer finds its entry; the proposal was copied into the list
    // rather than moved because it is still needed here.
    notifier_.notifyProposal(proposal.proposal);
}

bool PendingProposals::holds(const FileIdentity& identity) const
{
    // An entry without an identity never matches, as an empty optional equals no identity.
    return std::ranges::any_of(get(), [&](const PendingProposal& entry) { return entry.proposal.identity == identity; });
}

std::optional<PendingProposal> PendingProposals::current(const Uuid& id)
{
    const auto found = std::ranges::find_if(get(), [&](const PendingProposal& entry) { return entry.id() == id; });
    // Copied out, since the next set() replaces the vector that a reference would point into.
    if (found != get().end())
        return *found;
    notifier_.remove(id);
    lastError_.report(text::localized("Cette proposition n'est plus d'actualité."));
    return std::nullopt;
}

void PendingProposals::accept(Uuid id, const std::optional<std::string>& title)
{
    const std::optional<PendingProposal> entry = current(id);
    if (!entry)
        return;
    std::optional<std::string> baseName = entry->proposal.baseName;
    if (title)
        baseName = reading_.makePipeline().baseName(*title, entry->proposal);
    if (!baseName) {
        lastError_.report(text::localized("Titre vide."));
        return;
    }
    const auto outcome = journal_.commitRename(entry->proposal, *baseName, false, std::nullopt);
    // An unchanged outcome passes on to the removal: the file already bears the name.
    if (outcome.kind == RenameJournal::CommitOutcome::Kind::failed)
        return; // the commit has shown why and recorded the failure; the proposal stays
    remove(id);
}

void PendingProposals::ignore(Uuid id)
{
    const std::optional<PendingProposal> entry = current(id);
    if (!entry)
        return;
    remove(id);
    // A file whose identity is not known cannot be told from another that took its name. A
    // marker that cannot be written only means the file is read again when reported again.
    if (const auto& identity = entry->proposal.identity)
        ProcessedMarker::writeIfSameFile(entry->proposal.url, *identity, ProcessedMarker::State::ignored,
            entry->proposal.url.filename().string(), std::chrono::system_clock::now());
}

void PendingProposals::ignoreAll()
{
    // A copy, because each ignore() replaces the list during the loop; three entries with
    // different ids emit changed three times.
    const std::vector<PendingProposal> entries = get();
    for (const PendingProposal& entry : entries)
        ignore(entry.id());
}

void PendingProposals::remove(Uuid id)
{
    std::vector<PendingProposal> kept;
    std::ranges::copy_if(get(), std::back_inserter(kept), [&](const PendingProposal& entry) { return entry.id() != id; });
    set(std::move(kept));
    // With no entry of this id the list stays equal and set() emits nothing, yet the notification
    // is still withdrawn.
    notifier_.remove(id);
}

void PendingProposals::removeFolder(const Uuid& folderID)
{
    const std::vector<PendingProposal> entries = get();
    for (const PendingProposal& entry : entries)
        if (entry.folderID == folderID)
            remove(entry.id());
}

} // namespace lumaro

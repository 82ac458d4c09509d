/*
 * Builds the notifications for renames and proposals, with their localized texts and actions, and
 * posts each under the id of its record or proposal. The overloads that take a whole record or
 * proposal unpack it for those that take strings. subjects_ keeps the kind of each id from posting
 * until remove().
 */
#include "model/Notifier.h"

#include "store/RenameRecord.h"
#include "text/Localization.h"

namespace lumaro {
namespace {

QString localized(const char* french)
{
    return QString::fromStdString(text::localized(french));
}

QString localizedWith(const char* french, const std::string& value)
{
    return QString::fromStdString(text::localizedWith(french, { value }));
}

} // namespace

Notifier::Notifier(Notifications& notifications)
    : notifications_(notifications)
{
}

void Notifier::notifyRenamed(const Uuid& recordId, const std::string& newName, const std::string& originalName)
{
    // Noted before post(), so the kind is on hand as soon as the notification is out.
    subjects_[recordId] = Subject::record;
    // For scan.pdf renamed to Facture.pdf, the new name fills the title's %1 and scan.pdf is the
    // body.
    notifications_.post(recordId, localizedWith("Renommé : %1", newName),
        QString::fromStdString(originalName), { { QString::fromLatin1(undoAction), localized("Annuler") } });
}

void Notifier::notifyProposal(const Uuid& proposalId, const std::string& proposedFileName,
    const std::string& currentName)
{
    subjects_[proposalId] = Subject::proposal;
    // The only action with a text field, so a title can be typed in the notification itself.
    const NotificationAction edit {QString::fromLatin1(editAction), localized("Modifier…"),
        NotificationTextInput {localized("Titre"), localized("Renommer")}};
    notifications_.post(proposalId, QString::fromStdString(proposedFileName),
        localizedWith("au lieu de « %1 »", currentName),
        { { QString::fromLatin1(acceptAction), localized("Accepter") }, edit,
            { QString::fromLatin1(ignoreAction), localized("Ignorer") } });
}

void Notifier::notifyRenamed(const RenameRecord& record)
{
    notifyRenamed(record.id(), record.newName(), record.originalName());
}

void Notifier::notifyProposal(const Proposal& proposal)
{
    notifyProposal(proposal.id, proposal.fileName(), proposal.originalName());
}

void Notifier::remove(const Uuid& id)
{
    subjects_.erase(id);
    notifications_.close(id);
}

// Leaves subjects_ as it is, unlike remove().
void Notifier::removeDeliveredProposals()
{
    // Renames too: their "Annuler" would reach no one either.
    notifications_.closeEarlierRun();
}

} // namespace lumaro

// The application's notifications: one for each new pending proposal, with its answers, and
// one for each automatic rename when the user wants them. Proposal notifications can only be
// answered while the proposal is held in memory, so they are withdrawn with it and, after a
// restart, at the next start.
#pragma once

#include "files/Proposal.h"
#include "platform/Notifications.h"
#include "platform/Uuid.h"

#include <string>

namespace lumaro {

class RenameRecord;

class Notifier {
public:
    // Action keys the server sends back. With a server that offers inline replies, the edit
    // action is its reply field, which answers through a reply rather than an action.
    static constexpr const char* acceptAction = "accept";
    static constexpr const char* editAction = "edit";
    static constexpr const char* ignoreAction = "ignore";
    static constexpr const char* undoAction = "undo";
    static constexpr const char* inlineReplyAction = "inline-reply";

    explicit Notifier(Notifications& notifications);

    // "Renommé : <new name>" over the original name, with the undo action.
    void notifyRenamed(const Uuid& recordId, const std::string& newName, const std::string& originalName);
    // The proposed file name over "au lieu de « <current name> »", with accept, edit and ignore.
    void notifyProposal(const Uuid& proposalId, const std::string& proposedFileName, const std::string& currentName);
    // The same, for a settled record of the history and for a proposal.
    void notifyRenamed(const RenameRecord& record);
    void notifyProposal(const Proposal& proposal);
    // Withdraws the notification of a proposal or record.
    void remove(const Uuid& id);
    // Withdraws the proposal notifications an earlier run left on the screen; once at start-up.
    void removeDeliveredProposals();

    [[nodiscard]] Notifications& notifications() { return notifications_; }

private:
    Notifications& notifications_;
};

} // namespace lumaro

// The application's notifications: one for each new pending proposal, with its answers, and
// one for each automatic rename when the user wants them. Proposal notifications can only be
// answered while the proposal is held in memory, so they are withdrawn with it. On Linux a
// notification's answers reach only the connection that posted it, so every notification of
// ours (a rename's too, for its undo) goes at the end of the run, or at the next start after a
// crash.
#pragma once

#include "files/Proposal.h"
#include "platform/Notifications.h"
#include "platform/Uuid.h"

#include <QMetaObject>
#include <QPointer>

#include <map>
#include <optional>
#include <string>

namespace lumaro {

class AppModel;
class RenameRecord;

class Notifier {
public:
    // Action keys the server sends back. The edit action takes a typed title where the server
    // offers a field for it; elsewhere it is a button that opens the menu window's edit row.
    static constexpr const char* acceptAction = "accept";
    static constexpr const char* editAction = "edit";
    static constexpr const char* ignoreAction = "ignore";
    static constexpr const char* undoAction = "undo";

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
    // Withdraws the notifications an earlier run left on the screen (proposals and renames,
    // whose answers no longer reach anyone); once at start-up.
    void removeDeliveredProposals();

    [[nodiscard]] Notifications& notifications() { return notifications_; }

    // --- The user's answers ---------------------------------------------------------------
    // The coordinator that receives them, held weakly: answers that come while it is gone do
    // nothing. Set once, at start-up; a later call replaces it.
    void setModel(AppModel* model);
    // The main-thread step of an answer, with the identifiers in the text form a notification
    // carries: "accept" and "ignore" take the proposal, "edit" the proposal with the typed
    // text (without one, the menu window is asked to edit it), "undo" the record. Any other
    // action, a missing identifier or one that is no identifier does nothing.
    void handle(const std::string& action, const std::optional<std::string>& proposalID,
        const std::optional<std::string>& recordID, const std::optional<std::string>& text);

private:
    // What each of our notifications stands for, so an answer knows which identifier it carries.
    enum class Subject { proposal, record };
    void answer(const Uuid& id, const std::string& action, const std::optional<std::string>& text);

    Notifications& notifications_;
    std::map<Uuid, Subject> subjects_;
    QPointer<AppModel> model_;
    QMetaObject::Connection actionConnection_;
    QMetaObject::Connection replyConnection_;
};

} // namespace lumaro

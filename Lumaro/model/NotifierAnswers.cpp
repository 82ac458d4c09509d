// The user's answers to our notifications, turned into the coordinator's operations. The
// notifications service already keeps out answers from anyone but the current server and
// answers to notifications that are not ours.
#include "model/AppModel.h"
#include "model/Notifier.h"

namespace lumaro {

void Notifier::setModel(AppModel* model)
{
    QObject::disconnect(actionConnection_);
    QObject::disconnect(replyConnection_);
    model_ = model;
    if (!model)
        return;
    // The model is the connections' context: they end with it.
    actionConnection_ = QObject::connect(&notifications_, &Notifications::actionInvoked, model,
        [this](const Uuid& id, const QString& action) { answer(id, action.toStdString(), std::nullopt); });
    replyConnection_ = QObject::connect(&notifications_, &Notifications::replied, model,
        [this](const Uuid& id, const QString& action, const QString& text) {
            answer(id, action.toStdString(), text.toStdString());
        });
}

void Notifier::answer(const Uuid& id, const std::string& action, const std::optional<std::string>& text)
{
    const auto found = subjects_.find(id);
    if (found == subjects_.end())
        return;
    std::optional<std::string> proposalID;
    std::optional<std::string> recordID;
    (found->second == Subject::proposal ? proposalID : recordID) = id.string();
    handle(action, proposalID, recordID, text);
}

void Notifier::handle(const std::string& action, const std::optional<std::string>& proposalID,
    const std::optional<std::string>& recordID, const std::optional<std::string>& text)
{
    const QPointer<AppModel> model = model_;
    if (!model)
        return;
    const std::optional<Uuid> proposal = proposalID ? Uuid::parse(*proposalID) : std::nullopt;
    const std::optional<Uuid> record = recordID ? Uuid::parse(*recordID) : std::nullopt;
    if (action == acceptAction && proposal) {
        model->accept(*proposal);
    } else if (action == editAction && proposal) {
        // An empty text goes on as typed; the coordinator refuses an empty title itself.
        if (text)
            model->accept(*proposal, *text);
        else
            emit model->editRequested(*proposal);
    } else if (action == ignoreAction && proposal) {
        model->ignore(*proposal);
    } else if (action == undoAction && record) {
        model->undo(*record);
    }
}

} // namespace lumaro

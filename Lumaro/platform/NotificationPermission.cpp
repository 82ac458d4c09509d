#include "platform/Notifications.h"

#include <QTimer>

#include <utility>

namespace lumaro {

std::optional<NotificationServerInformation> Notifications::serverInformation() const
{
    const auto& identity = server_->identity();
    return identity ? identity->information : std::nullopt;
}

void Notifications::askPermission(std::function<void(bool granted, const QString& error)> answer)
{
    permissionAnswers_.push_back(std::move(answer));
    // Known already: answered on the next turn of the loop all the same, as the caller expects.
    if (server_->identity())
        QTimer::singleShot(0, this, &Notifications::answerPermissions);
}

void Notifications::answerPermissions()
{
    const auto& identity = server_->identity();
    if (!identity)
        return;
    const bool granted = identity->information.has_value();
    const QString error = identity->error;
    for (const auto& answer : std::exchange(permissionAnswers_, {}))
        answer(granted, error);
}

} // namespace lumaro

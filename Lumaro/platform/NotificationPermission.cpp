#include "platform/Notifications.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace lumaro {

void Notifications::askPermission(std::function<void(bool granted, const QString& error)> answer)
{
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call("GetServerInformation")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<QString, QString, QString, QString> reply = *finished;
            finished->deleteLater();
            if (reply.isError()) {
                const QDBusError error = reply.error();
                answer(false, error.message().isEmpty() ? error.name() : error.message());
            } else {
                answer(true, {});
            }
        });
}

} // namespace lumaro

#include "appsupport/NotificationService.h"

#include "appsupport/TestNotificationServer.h"

namespace lumaro::testing {

uint NotificationService::Notify(const QString& appName, uint replacesId, const QString& appIcon,
    const QString& summary, const QString& body, const QStringList& actions, const QVariantMap& hints,
    int expireTimeout)
{
    return server_.recordNotify({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, 0});
}

void NotificationService::CloseNotification(uint id)
{
    server_.recordClose(id);
}

QStringList NotificationService::GetCapabilities() const
{
    return server_.capabilities();
}

QString NotificationService::GetServerInformation(QString& vendor, QString& version, QString& specVersion) const
{
    const auto& identity = server_.identity();
    vendor = identity.vendor;
    version = identity.version;
    specVersion = identity.specVersion;
    return identity.name;
}

} // namespace lumaro::testing

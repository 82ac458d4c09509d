/*
 * Passes each D-Bus call to the server in two steps: withheld() logs it and settles whether a
 * reply goes out, then the slot records it or fetches the answer. A silent Notify or
 * CloseNotification is still recorded.
 */
#include "appsupport/NotificationService.h"

#include "appsupport/TestNotificationServer.h"

namespace lumaro::testing {

bool NotificationService::withheld()
{
    if (!server_.withhold(message()))
        return false;
    // Keeps QtDBus from replying with the slot's return value; a held question is answered later
    // from the message the server stored.
    setDelayedReply(true);
    return true;
}

uint NotificationService::Notify(const QString& appName, uint replacesId, const QString& appIcon,
    const QString& summary, const QString& body, const QStringList& actions, const QVariantMap& hints,
    int expireTimeout)
{
    const bool silent = withheld();
    // The trailing 0 is only a placeholder for the id, which recordNotify() fills in.
    const uint id = server_.recordNotify({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, 0});
    return silent ? 0 : id;
}

void NotificationService::CloseNotification(uint id)
{
    const bool silent = withheld();
    server_.recordClose(id, !silent);
}

QStringList NotificationService::GetCapabilities()
{
    return withheld() ? QStringList() : server_.capabilities();
}

QString NotificationService::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    if (withheld())
        return {};
    const auto& identity = server_.identity();
    vendor = identity.vendor;
    version = identity.version;
    specVersion = identity.specVersion;
    return identity.name;
}

} // namespace lumaro::testing

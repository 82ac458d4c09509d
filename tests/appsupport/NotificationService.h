// The object the test notification server exports on the bus: the interface's methods, each
// handed to the server that records it, and answered unless the server withholds the answer.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace lumaro::testing {

class TestNotificationServer;

class NotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationService(TestNotificationServer& server)
        : server_(server)
    {
    }

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    // True when the answer is withheld: the return value is then not sent.
    [[nodiscard]] bool withheld();

    TestNotificationServer& server_;
};

} // namespace lumaro::testing

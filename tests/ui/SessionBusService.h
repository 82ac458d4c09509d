// A stand-in for a desktop service on the test program's session bus: the object is exported
// on a connection of its own and answers on a thread of its own, as a service in another
// process would, so the application's blocking calls to it get their answers.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QThread>

namespace lumaro::testing {

class SessionBusService {
public:
    // Takes the object, exports its slots, signals and properties at path and owns name.
    SessionBusService(QObject* service, const QString& name, const QString& path);
    ~SessionBusService();
    SessionBusService(const SessionBusService&) = delete;
    SessionBusService& operator=(const SessionBusService&) = delete;

private:
    QObject* service_;
    QString name_;
    QString path_;
    QString connectionName_;
    QThread thread_;
};

} // namespace lumaro::testing

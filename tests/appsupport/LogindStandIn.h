// logind for tests: a connection on a private bus (the test's "system bus") that owns
// org.freedesktop.login1 and sends PrepareForSleep as logind does around a suspend. It can
// give the name up and keep its connection, to play a former owner.
#pragma once

#include "appsupport/PrivateBus.h"

#include <QDBusConnection>
#include <QString>

namespace lumaro::testing {

// Sends logind's PrepareForSleep from connection, owner of the name or not.
void sendPrepareForSleep(const QDBusConnection& connection, bool sleeping);

class LogindStandIn {
public:
    // Takes the name from a connection of its own, called connectionName on bus; throws
    // std::runtime_error when the name is already taken.
    explicit LogindStandIn(PrivateBus& bus, const QString& connectionName = QStringLiteral("logind"));
    ~LogindStandIn();
    LogindStandIn(const LogindStandIn&) = delete;
    LogindStandIn& operator=(const LogindStandIn&) = delete;

    [[nodiscard]] QDBusConnection connection() const { return connection_; }
    [[nodiscard]] QString uniqueName() const { return connection_.baseService(); }

    // As before a suspend (true) and after the wake (false).
    void sendPrepareForSleep(bool sleeping) const;
    // Gives the name up; the connection stays.
    void releaseName();

private:
    QDBusConnection connection_;
    bool ownsName_ = false;
};

} // namespace lumaro::testing

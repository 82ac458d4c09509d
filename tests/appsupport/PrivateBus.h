// A D-Bus session bus of the test's own: a dbus-daemon started for the fixture's life, so a
// test that owns a well-known name never meets the services of another test running beside
// it, and with no service of the machine to activate. Connections are opened by name; each name
// is a separate client with its own unique name.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumaro::testing {

class PrivateBus {
public:
    // Starts the daemon and waits for its address; throws std::runtime_error when it does not start.
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] const QString& address() const { return address_; }

    // The connection called name on this bus, opened on first use.
    [[nodiscard]] QDBusConnection connection(const QString& name);
    // Closes the connection called name: its unique name and the names it owned go away.
    void disconnect(const QString& name);
    // Stops the daemon (SIGSTOP) and lets it go on (SIGCONT): a bus that takes its time to
    // answer, as a system bus busy at login does.
    void freeze();
    void thaw();

private:
    [[nodiscard]] QString qualified(const QString& name) const;

    QProcess daemon_;
    QString address_;
    QStringList opened_;
};

} // namespace lumaro::testing

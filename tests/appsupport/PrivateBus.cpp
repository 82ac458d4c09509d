#include "appsupport/PrivateBus.h"

#include <QDBusError>
#include <QDeadlineTimer>

#include <sys/prctl.h>

#include <csignal>
#include <stdexcept>

namespace lumaro::testing {

PrivateBus::PrivateBus()
{
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // The tests' own configuration: nothing installed on the machine can be activated on it.
    daemon_.setArguments({ QStringLiteral("--config-file=" LUMARO_TEST_SESSION_BUS_CONFIG),
        QStringLiteral("--nofork"), QStringLiteral("--print-address") });
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    // A test program that crashes leaves no daemon behind.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start();
    if (!daemon_.waitForStarted())
        throw std::runtime_error("dbus-daemon did not start");
    // The address is the first line it prints.
    QDeadlineTimer deadline(30000);
    while (!daemon_.canReadLine() && !deadline.hasExpired())
        if (!daemon_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) {
        daemon_.kill();
        daemon_.waitForFinished();
        throw std::runtime_error("dbus-daemon gave no address");
    }
}

PrivateBus::~PrivateBus()
{
    for (const auto& name : opened_)
        QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) {
        daemon_.kill();
        daemon_.waitForFinished();
    }
}

// Connection names are process-wide in QtDBus; the daemon's process id keeps two buses' apart.
QString PrivateBus::qualified(const QString& name) const
{
    return QStringLiteral("lumaro-test-bus-%1-%2").arg(daemon_.processId()).arg(name);
}

QDBusConnection PrivateBus::connection(const QString& name)
{
    const auto full = qualified(name);
    if (opened_.contains(full))
        return QDBusConnection(full);
    opened_.append(full);
    auto connection = QDBusConnection::connectToBus(address_, full);
    if (!connection.isConnected())
        throw std::runtime_error(
            "could not connect to the test bus: " + connection.lastError().message().toStdString());
    return connection;
}

void PrivateBus::disconnect(const QString& name)
{
    const auto full = qualified(name);
    if (opened_.removeAll(full) > 0)
        QDBusConnection::disconnectFromBus(full);
}

void PrivateBus::freeze() { ::kill(static_cast<pid_t>(daemon_.processId()), SIGSTOP); }

void PrivateBus::thaw() { ::kill(static_cast<pid_t>(daemon_.processId()), SIGCONT); }

} // namespace lumaro::testing

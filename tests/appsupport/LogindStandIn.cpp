/*
 * Claims logind's name on a connection of its own and broadcasts PrepareForSleep from it. The free
 * function sends from whatever connection it is given, and the member passes its own connection to
 * it.
 */
#include "appsupport/LogindStandIn.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <stdexcept>
#include <utility>

namespace lumaro::testing {
namespace {

const QString serviceName = QStringLiteral("org.freedesktop.login1");

} // namespace

void sendPrepareForSleep(const QDBusConnection& connection, bool sleeping)
{
    auto message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    message << sleeping;
    if (!connection.send(message))
        throw std::runtime_error("could not send PrepareForSleep");
}

LogindStandIn::LogindStandIn(PrivateBus& bus, const QString& connectionName)
    : connection_(bus.connection(connectionName))
{
    const auto reply = connection_.interface()->registerService(serviceName,
        QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // With DontQueueService a taken name fails at once rather than waiting in line, so any other
    // reply means the name is not ours.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        throw std::runtime_error("the logind stand-in could not own its name");
    ownsName_ = true;
}

LogindStandIn::~LogindStandIn()
{
    releaseName();
}

void LogindStandIn::sendPrepareForSleep(bool sleeping) const
{
    // Qualified because the member of the same name hides the free function here.
    testing::sendPrepareForSleep(connection_, sleeping);
}

void LogindStandIn::releaseName()
{
    // The exchange makes a second call do nothing, such as the destructor's after a test released
    // the name itself.
    if (std::exchange(ownsName_, false))
        connection_.interface()->unregisterService(serviceName);
}

} // namespace lumaro::testing

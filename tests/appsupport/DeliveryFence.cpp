/*
 * Sends a signal carrying a fresh token from one connection to the other, then runs the event loop
 * until a listener sees that token or the time runs out. The order of steps matters: the listener
 * is connected and its match rule known to the daemon before the fence leaves, or the signal could
 * pass unseen.
 */
#include "appsupport/DeliveryFence.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <QUuid>

namespace lumaro::testing {
namespace {

const QString fencePath = QStringLiteral("/org/lumaro/Test/Fence");
const QString fenceInterface = QStringLiteral("org.lumaro.Test.Fence");
const QString fenceMember = QStringLiteral("Passed");
constexpr int waitLimitMs = 20000;

} // namespace

void FenceListener::onFence(const QString& token)
{
    // A fence from an earlier wait that gave up may still arrive; its token differs, so it does
    // not count.
    if (token == token_)
        passed_ = true;
}

bool waitUntilDelivered(const QDBusConnection& sender, const QDBusConnection& receiver)
{
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    FenceListener listener(token);
    QDBusConnection listening = receiver;
    if (!listening.connect(sender.baseService(), fencePath, fenceInterface, fenceMember, &listener,
            SLOT(onFence(QString))))
        return false;
    // A call answered on the receiver's connection means the daemon has its match rule by now.
    (void)listening.interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));
    auto fence = QDBusMessage::createTargetedSignal(receiver.baseService(), fencePath, fenceInterface, fenceMember);
    fence << token;
    const bool sent = sender.send(fence);
    // A fence that could not be sent fails at once instead of waiting out the limit.
    const bool passed = sent && QTest::qWaitFor([&] { return listener.passed(); }, waitLimitMs);
    listening.disconnect(sender.baseService(), fencePath, fenceInterface, fenceMember, &listener,
        SLOT(onFence(QString)));
    return passed;
}

} // namespace lumaro::testing

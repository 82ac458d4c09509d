#include "platform/SleepMonitor.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace lumaro {

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

} // namespace

SleepMonitor::SleepMonitor(QObject* parent)
    : QObject(parent)
{
    // Reaching the system bus (connecting, authenticating, saying hello) waits on the bus
    // daemon, which at login may be slow to answer: the start does not wait with it. The
    // pool thread holds nothing of ours, so a monitor gone meanwhile only drops the answer.
    auto* connecting = new QFutureWatcher<QDBusConnection>(this);
    connect(connecting, &QFutureWatcher<QDBusConnection>::finished, this, [this, connecting] {
        listen(connecting->result());
        connecting->deleteLater();
    });
    connecting->setFuture(QtConcurrent::run([] { return QDBusConnection::systemBus(); }));
}

SleepMonitor::SleepMonitor(QDBusConnection bus, QObject* parent)
    : QObject(parent)
{
    listen(bus);
}

SleepMonitor::~SleepMonitor() = default;

void SleepMonitor::listen(const QDBusConnection& bus)
{
    bus_ = bus;
    if (!bus_.isConnected())
        return;
    // Both subscriptions name no sender: for a named sender Qt asks the bus for its owner
    // and waits for the answer. The sender is checked on arrival instead.
    const QString service = QString::fromLatin1(serviceName);
    const bool followsOwner = bus_.connect(QString(), busPath, busService, QStringLiteral("NameOwnerChanged"),
        { service }, QString(), this, SLOT(onNameOwnerChanged(QString, QString, QString, QDBusMessage)));
    const bool hearsSleep
        = bus_.connect(QString(), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
            QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool, QDBusMessage)));
    if (followsOwner && hearsSleep)
        askOwner();
}

void SleepMonitor::askOwner()
{
    // Asked after the owner changes are subscribed to, on the same connection: the bus
    // answers in order, so a change it announces after this answer is newer than the answer.
    auto question
        = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetNameOwner"));
    question << QString::fromLatin1(serviceName);
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(question), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // An error is the bus saying nobody owns the name yet.
        const QDBusPendingReply<QString> reply = *call;
        owner_ = reply.isValid() ? reply.value() : QString();
        listening_ = true;
        Q_EMIT listeningChanged();
    });
}

void SleepMonitor::onPrepareForSleep(bool sleeping, const QDBusMessage& message)
{
    if (sleeping || owner_.isEmpty() || message.service() != owner_)
        return;
    Q_EMIT woke();
}

void SleepMonitor::onNameOwnerChanged(
    const QString& name, const QString& /*oldOwner*/, const QString& newOwner, const QDBusMessage& message)
{
    // Only the bus itself tells who owns a name.
    if (message.service() != busService || name != QString::fromLatin1(serviceName))
        return;
    owner_ = newOwner;
}

} // namespace lumaro

#include "platform/NotificationServer.h"

#include "platform/DBusAnswer.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace lumaro {
namespace {

QDBusMessage busCall(const char* method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method));
}

bool answered(const QDBusMessage& reply, qsizetype arguments)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == arguments;
}

QString errorText(const QDBusMessage& reply)
{
    const QDBusError error(reply);
    if (!error.isValid())
        return QStringLiteral("réponse inattendue du serveur de notifications");
    return error.message().isEmpty() ? error.name() : error.message();
}

} // namespace

QDBusMessage NotificationServer::call(const char* method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(interfaceName), QString::fromLatin1(method));
}

NotificationServer::NotificationServer(QDBusConnection bus, std::chrono::milliseconds questionTimeout, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , timeoutMs_(static_cast<int>(questionTimeout.count()))
{
    // Watched before anything is asked, so an owner that arrives in between is not missed.
    auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(serviceName), bus_,
        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &NotificationServer::onOwnerChanged);
    askOwner();
    askBusId();
    askServer();
}

void NotificationServer::askOwner()
{
    auto call = busCall("GetNameOwner");
    call << QString::fromLatin1(serviceName);
    ask(call, &NotificationServer::onOwnerAnswer);
}

void NotificationServer::askBusId()
{
    ask(busCall("GetId"), &NotificationServer::onBusIdAnswer);
}

void NotificationServer::askServer()
{
    // Sent to the service's name rather than to its owner: where no server runs yet, the
    // session activates the desktop's own, which then answers.
    ask(call("GetCapabilities"), &NotificationServer::onCapabilitiesAnswer);
    ask(call("GetServerInformation"), &NotificationServer::onIdentityAnswer);
}

void NotificationServer::ask(const QDBusMessage& call, void (NotificationServer::*step)(const QDBusMessage& reply))
{
    const auto askedOf = generation_;
    whenAnswered(bus_, bus_.asyncCall(call, timeoutMs_), this, [this, askedOf, step](const QDBusMessage& reply) {
        // The bus's id does not depend on the owner, and the owner's change told the owner
        // already; every other answer is the earlier owner's.
        if (askedOf != generation_ && step != &NotificationServer::onBusIdAnswer)
            return;
        const bool wasSettled = settled();
        (this->*step)(reply);
        settleIfKnown(wasSettled);
    });
}

void NotificationServer::onOwnerAnswer(const QDBusMessage& reply)
{
    // The bus answers NameHasNoOwner when no server runs: that too tells the owner.
    owner_ = answered(reply, 1) ? reply.arguments().constFirst().toString() : QString();
    ownerKnown_ = true;
}

void NotificationServer::onBusIdAnswer(const QDBusMessage& reply)
{
    if (answered(reply, 1))
        busId_ = reply.arguments().constFirst().toString();
    busIdKnown_ = true;
}

void NotificationServer::onCapabilitiesAnswer(const QDBusMessage& reply)
{
    capabilities_ = answered(reply, 1) ? reply.arguments().constFirst().toStringList() : QStringList();
}

void NotificationServer::onIdentityAnswer(const QDBusMessage& reply)
{
    if (answered(reply, 4)) {
        const auto arguments = reply.arguments();
        identity_ = NotificationServerIdentity {NotificationServerInformation {arguments[0].toString(),
                                                    arguments[1].toString(), arguments[2].toString(),
                                                    arguments[3].toString()},
            {}};
    } else {
        identity_ = NotificationServerIdentity {std::nullopt, errorText(reply)};
    }
    Q_EMIT identityKnown();
}

void NotificationServer::settleIfKnown(bool wasSettled)
{
    if (!wasSettled && settled())
        Q_EMIT settledNow();
}

void NotificationServer::onOwnerChanged(const QString& /*service*/, const QString& /*oldOwner*/, const QString& newOwner)
{
    // Another server instance: what the earlier one offered and said may not hold for it.
    ++generation_;
    owner_ = newOwner;
    ownerKnown_ = true;
    capabilities_.reset();
    identity_.reset();
    Q_EMIT ownerChanged(owner_);
    askServer();
}

} // namespace lumaro

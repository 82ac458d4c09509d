#include "platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

namespace lumaro {
namespace {

// The running instance answers at once; one that does not answer by then is hung, and a
// second window of the application would not help the user either.
constexpr int askTimeoutMs = 5000;

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
}

SingleInstance::~SingleInstance()
{
    if (ownsName_)
        bus_.unregisterService(QString::fromLatin1(serviceName));
    if (exported_)
        bus_.unregisterObject(QString::fromLatin1(objectPath));
}

InstanceRole SingleInstance::claim()
{
    if (!bus_.isConnected() || bus_.interface() == nullptr)
        return InstanceRole::first;
    // The object is there before the name, so a start that finds the name can call it at once.
    if (!exported_)
        exported_ = bus_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
    if (takeName())
        return InstanceRole::first;
    if (askOwnerToShowMenuWindow())
        return InstanceRole::second;
    // The owner went away between our attempt and our call: the name may be free now.
    if (takeName())
        return InstanceRole::first;
    return InstanceRole::second;
}

bool SingleInstance::takeName()
{
    const auto reply = bus_.interface()->registerService(QString::fromLatin1(serviceName),
        QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    ownsName_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return ownsName_;
}

bool SingleInstance::askOwnerToShowMenuWindow() const
{
    const auto call = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName),
        QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), QStringLiteral("ShowMenuWindow"));
    // The wait runs a local event loop, so an owner served by this very thread can answer too.
    const auto reply = bus_.call(call, QDBus::BlockWithGui, askTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // The bus's own answer when nobody owns the name any more.
    if (QDBusError(reply).type() == QDBusError::ServiceUnknown)
        return false;
    // The owner is there but did not answer: it still runs the application.
    return true;
}

void SingleInstance::ShowMenuWindow()
{
    Q_EMIT menuWindowRequested();
}

} // namespace lumaro

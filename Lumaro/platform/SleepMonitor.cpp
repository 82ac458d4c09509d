#include "platform/SleepMonitor.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

namespace lumaro {

SleepMonitor::SleepMonitor(QDBusConnection systemBus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(systemBus))
{
    if (!bus_.isConnected())
        return;
    const QString service = QString::fromLatin1(serviceName);
    // Watched before the owner is asked, so an owner that arrives in between is not missed.
    watcher_ = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &SleepMonitor::onOwnerChanged);
    if (auto* daemon = bus_.interface()) {
        const auto owner = daemon->serviceOwner(service);
        if (owner.isValid())
            owner_ = owner.value();
    }
    // The bus forwards only the owner's signals for this match; the owner is checked again on
    // arrival, since a signal sent just before an owner change may still be on its way.
    listening_ = bus_.connect(service, QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
        QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool, QDBusMessage)));
}

SleepMonitor::~SleepMonitor() = default;

void SleepMonitor::onPrepareForSleep(bool sleeping, const QDBusMessage& message)
{
    if (sleeping || owner_.isEmpty() || message.service() != owner_)
        return;
    Q_EMIT woke();
}

void SleepMonitor::onOwnerChanged(const QString& /*service*/, const QString& /*oldOwner*/, const QString& newOwner)
{
    owner_ = newOwner;
}

} // namespace lumaro

#include "ui/SessionBusService.h"

#include <QMetaObject>

#include <atomic>
#include <stdexcept>

namespace lumaro::testing {

namespace {
std::atomic<int> servicesSoFar { 0 };
}

SessionBusService::SessionBusService(QObject* service, const QString& name, const QString& path)
    : service_(service)
    , name_(name)
    , path_(path)
    , connectionName_(QStringLiteral("lumaro-test-service-%1").arg(++servicesSoFar))
{
    // Exported first: exporting signals gives the object a helper child, which must be made
    // in the object's thread; the move then takes both to the service's thread.
    auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    if (!bus.registerObject(path_, service_, QDBusConnection::ExportAllContents) || !bus.registerService(name_))
        throw std::runtime_error("the stand-in could not own " + name_.toStdString());
    service_->moveToThread(&thread_);
    thread_.start();
}

SessionBusService::~SessionBusService()
{
    {
        QDBusConnection bus(connectionName_);
        bus.unregisterService(name_);
        bus.unregisterObject(path_);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
    QMetaObject::invokeMethod(service_, [service = service_] { delete service; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

} // namespace lumaro::testing

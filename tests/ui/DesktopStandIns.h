// The desktop services the windows talk to, played on the test's session bus: a status-area
// watcher (so Qt finds a tray and the tray form runs under Xvfb) and a file manager that
// records what it was asked to show.
#pragma once

#include "ui/SessionBusService.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <memory>

namespace lumaro::testing {

class StatusNotifierWatcherService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

public:
    [[nodiscard]] bool isStatusNotifierHostRegistered() const { return true; }
    [[nodiscard]] int protocolVersion() const { return 0; }
    [[nodiscard]] QStringList registeredStatusNotifierItems() const;

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex mutex_;
    QStringList items_;
};

class FileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Every ShowItems call's URIs, in order.
    [[nodiscard]] QList<QStringList> shown() const;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowFolders(const QStringList& uris, const QString& startupId);

private:
    mutable QMutex mutex_;
    QList<QStringList> shown_;
};

// The stand-ins with their names owned while they live.
template <class Service>
class StandIn {
public:
    StandIn(const QString& name, const QString& path)
        : service_(new Service)
        , bus_(service_, name, path)
    {
    }
    [[nodiscard]] Service& service() const { return *service_; }

private:
    Service* service_;
    SessionBusService bus_;
};

[[nodiscard]] std::unique_ptr<StandIn<StatusNotifierWatcherService>> startStatusNotifierWatcher();
[[nodiscard]] std::unique_ptr<StandIn<FileManagerService>> startFileManager();

} // namespace lumaro::testing

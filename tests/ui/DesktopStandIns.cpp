/*
 * Plays two session-bus services for the tests and records what callers send: items registered
 * with the watcher, URIs handed to ShowItems. Each list is guarded by its object's mutex and read
 * back as a copy, so a test can look while calls still arrive.
 */
#include "ui/DesktopStandIns.h"

#include <QMutexLocker>

namespace lumaro::testing {

QStringList StatusNotifierWatcherService::registeredStatusNotifierItems() const
{
    const QMutexLocker lock(&mutex_);
    return items_;
}

void StatusNotifierWatcherService::RegisterStatusNotifierItem(const QString& service)
{
    {
        // The lock ends with this inner block, before the signal: a directly connected slot that
        // reads the registered items would otherwise wait forever on this non-recursive mutex.
        const QMutexLocker lock(&mutex_);
        items_.append(service);
    }
    emit StatusNotifierItemRegistered(service);
}

void StatusNotifierWatcherService::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

QList<QStringList> FileManagerService::shown() const
{
    const QMutexLocker lock(&mutex_);
    return shown_;
}

void FileManagerService::ShowItems(const QStringList& uris, const QString&)
{
    const QMutexLocker lock(&mutex_);
    shown_.append(uris);
}

void FileManagerService::ShowFolders(const QStringList&, const QString&) { }

std::unique_ptr<StandIn<StatusNotifierWatcherService>> startStatusNotifierWatcher()
{
    return std::make_unique<StandIn<StatusNotifierWatcherService>>(QStringLiteral("org.kde.StatusNotifierWatcher"),
        QStringLiteral("/StatusNotifierWatcher"));
}

std::unique_ptr<StandIn<FileManagerService>> startFileManager()
{
    return std::make_unique<StandIn<FileManagerService>>(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"));
}

} // namespace lumaro::testing

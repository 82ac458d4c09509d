// Tells when the machine woke from sleep: logind (org.freedesktop.login1) announces sleep and
// wake with PrepareForSleep(true) and PrepareForSleep(false) on the system bus. Only the
// process that owns logind's name is believed, since anyone on the bus can send a signal
// under that interface. Without a system bus nothing is ever reported, and listening() says so.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

namespace lumaro {

class SleepMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.login1";
    static constexpr const char* objectPath = "/org/freedesktop/login1";
    static constexpr const char* interfaceName = "org.freedesktop.login1.Manager";

    explicit SleepMonitor(QDBusConnection systemBus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~SleepMonitor() override;

    // Whether wakes can be heard at all: false when there is no system bus to listen on.
    [[nodiscard]] bool listening() const { return listening_; }

Q_SIGNALS:
    // The machine has just woken from sleep.
    void woke();

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping, const QDBusMessage& message);
    void onOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QString owner_;
    bool listening_ = false;
};

} // namespace lumaro

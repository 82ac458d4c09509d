// Tells when the machine woke from sleep: logind (org.freedesktop.login1) announces sleep and
// wake with PrepareForSleep(true) and PrepareForSleep(false) on the system bus. Only the
// process that owns logind's name is believed, since anyone on the bus can send a signal
// under that interface. Nothing here waits on the bus: the system bus is reached off the
// interface thread, and logind's owner is asked and followed with asynchronous messages.
// Without a system bus nothing is ever reported, and listening() says so.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

namespace lumaro {

class SleepMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.login1";
    static constexpr const char* objectPath = "/org/freedesktop/login1";
    static constexpr const char* interfaceName = "org.freedesktop.login1.Manager";

    // Listens on the system bus, connected to on a pool thread.
    explicit SleepMonitor(QObject* parent = nullptr);
    // Listens on that bus.
    explicit SleepMonitor(QDBusConnection bus, QObject* parent = nullptr);
    ~SleepMonitor() override;

    // Whether wakes are heard: once the signals are subscribed to and logind's owner (or its
    // absence) is known. Never true without a system bus.
    [[nodiscard]] bool listening() const { return listening_; }

Q_SIGNALS:
    // The machine has just woken from sleep.
    void woke();
    void listeningChanged();

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping, const QDBusMessage& message);
    void onNameOwnerChanged(
        const QString& name, const QString& oldOwner, const QString& newOwner, const QDBusMessage& message);

private:
    void listen(const QDBusConnection& bus);
    void askOwner();

    QDBusConnection bus_ { QString() };
    QString owner_;
    bool listening_ = false;
};

} // namespace lumaro

// One running Lumaro per session: the first start takes the session-bus name
// org.lumaro.Lumaro and serves ShowMenuWindow on /org/lumaro/Lumaro; a later start finds the
// name taken, asks its owner to show the menu window, and should then exit with status 0.
// Without a session bus every start counts as the first: the lock beside the store still
// keeps a second process off the same store.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace lumaro {

enum class InstanceRole {
    first, // this process runs the application
    second // another process runs it and was asked to show its menu window: exit 0
};

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.lumaro.Lumaro")

public:
    static constexpr const char* serviceName = "org.lumaro.Lumaro";
    static constexpr const char* objectPath = "/org/lumaro/Lumaro";
    static constexpr const char* interfaceName = "org.lumaro.Lumaro";

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the name, or hands over to the process that holds it. Once per start.
    [[nodiscard]] InstanceRole claim();
    // Whether this process holds the name and answers other starts.
    [[nodiscard]] bool ownsName() const { return ownsName_; }

public Q_SLOTS:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void ShowMenuWindow();

Q_SIGNALS:
    // A later start asked for the menu window.
    void menuWindowRequested();

private:
    [[nodiscard]] bool takeName();
    [[nodiscard]] bool askOwnerToShowMenuWindow() const;

    QDBusConnection bus_;
    bool exported_ = false;
    bool ownsName_ = false;
};

} // namespace lumaro

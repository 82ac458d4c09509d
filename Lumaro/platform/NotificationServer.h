// The notification server as this client knows it: which connection owns
// org.freedesktop.Notifications, what it offers (GetCapabilities), what it is
// (GetServerInformation), and the id of the bus it runs on. All of it is asked without
// waiting, at start and again whenever the name changes owner, and kept for that owner. A
// question that gets no answer within the time limit counts as answered with nothing for that
// owner, so a server that owns the name but never answers costs one wait in all, and it is a
// wait of the event loop, never of the thread.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

namespace lumaro {

struct NotificationServerInformation {
    QString name;
    QString vendor;
    QString version;
    QString specVersion;
};

// What the server answered to GetServerInformation: what it is, or the D-Bus error's text.
struct NotificationServerIdentity {
    std::optional<NotificationServerInformation> information;
    QString error;
};

class NotificationServer : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* interfaceName = "org.freedesktop.Notifications";

    // A call of the method on the service's name.
    [[nodiscard]] static QDBusMessage call(const char* method);

    NotificationServer(QDBusConnection bus, std::chrono::milliseconds questionTimeout, QObject* parent = nullptr);

    // The owner, its capabilities and the bus id are known: answered, or given up on.
    [[nodiscard]] bool settled() const { return ownerKnown_ && capabilities_ && busIdKnown_; }
    // The unique name of the connection that owns the service; empty when none does.
    [[nodiscard]] const QString& owner() const { return owner_; }
    // Empty while unknown, and for an owner that did not say.
    [[nodiscard]] QStringList capabilities() const { return capabilities_.value_or(QStringList()); }
    [[nodiscard]] bool offers(const QString& capability) const { return capabilities().contains(capability); }
    // Nothing until the current owner answered or the question was given up.
    [[nodiscard]] const std::optional<NotificationServerIdentity>& identity() const { return identity_; }
    // org.freedesktop.DBus.GetId; empty while unknown or when the bus did not say.
    [[nodiscard]] const QString& busId() const { return busId_; }

Q_SIGNALS:
    // Another connection took the name, or none holds it now: what the earlier owner said is
    // forgotten and asked again.
    void ownerChanged(const QString& owner);
    // settled() became true.
    void settledNow();
    // identity() became known for the current owner.
    void identityKnown();

private Q_SLOTS:
    void onOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    void askOwner();
    void askBusId();
    void askServer();
    // Sends the call and hands its reply to the step, unless the owner changed meanwhile.
    void ask(const QDBusMessage& call, void (NotificationServer::*step)(const QDBusMessage& reply));
    void onOwnerAnswer(const QDBusMessage& reply);
    void onBusIdAnswer(const QDBusMessage& reply);
    void onCapabilitiesAnswer(const QDBusMessage& reply);
    void onIdentityAnswer(const QDBusMessage& reply);
    void settleIfKnown(bool wasSettled);

    QDBusConnection bus_;
    const int timeoutMs_;
    // Counts owners seen, so an answer given for an earlier one is recognised and dropped.
    std::uint64_t generation_ = 0;
    QString owner_;
    bool ownerKnown_ = false;
    std::optional<QStringList> capabilities_;
    std::optional<NotificationServerIdentity> identity_;
    QString busId_;
    bool busIdKnown_ = false;
};

} // namespace lumaro

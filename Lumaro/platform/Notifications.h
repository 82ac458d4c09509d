// The desktop's notification server (org.freedesktop.Notifications) as this application uses
// it: notifications are named by our own identifiers, and the server's ids stay in here.
// Posting and closing are fire and forget: nothing waits for the server and no failure is
// reported. The ids of our notifications belong to one server instance, so they are all
// forgotten when another process takes the server's name; answers (actions, inline replies,
// closings) are taken only from the server that owns the name and only for our own ids.
#pragma once

#include "platform/NotificationLedger.h"
#include "platform/Uuid.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

class QDBusServiceWatcher;

Q_DECLARE_METATYPE(lumaro::Uuid)

namespace lumaro {

// One button of a notification: the key the server sends back and the label it shows.
struct NotificationAction {
    QString key;
    QString label;
};

struct NotificationServerInformation {
    QString name;
    QString vendor;
    QString version;
    QString specVersion;
};

enum class NotificationLifetime {
    untilClosed,      // shown until the user or we close it
    closedAtNextStart // also closed at the next start, when the same server still shows it
};

class Notifications : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* applicationName = "Lumaro";

    explicit Notifications(QDBusConnection bus = QDBusConnection::sessionBus(),
        std::filesystem::path ledgerFile = NotificationLedger::defaultPath(), QObject* parent = nullptr);
    ~Notifications() override;

    // What the server offers ("actions", "body-markup", "inline-reply", ...), asked once per
    // server instance; empty while no server answers.
    [[nodiscard]] QStringList capabilities();
    [[nodiscard]] bool hasCapability(const QString& capability) { return capabilities().contains(capability); }
    // Nothing while no server answers.
    [[nodiscard]] std::optional<NotificationServerInformation> serverInformation();
    // There is no permission to ask for here: it counts as granted when a server answers
    // GetServerInformation. The answer comes later, on the main thread, with the D-Bus error's
    // text when none answered. Nothing else waits for it.
    void askPermission(std::function<void(bool granted, const QString& error)> answer);

    // Shows a notification under our identifier, replacing the one already shown under it.
    // The title is plain text for every server; the body is escaped where the server reads
    // markup in bodies. Hints "desktop-entry" and "suppress-sound" are always sent; extra
    // hints are added to them and win over them.
    void post(const Uuid& id, const QString& title, const QString& body, const QList<NotificationAction>& actions,
        const QVariantMap& extraHints = {}, NotificationLifetime lifetime = NotificationLifetime::untilClosed);
    // Withdraws the notification shown under our identifier; nothing when there is none.
    void close(const Uuid& id);
    // Closes the notifications of the previous run that were posted to be closed at the next
    // start, when the bus and the server are still the ones that showed them; otherwise
    // forgets them, since their ids may now be other programs' notifications. Once per start.
    void closeEarlierRun();

    // The server's id of the notification shown under our identifier, once the server answered.
    [[nodiscard]] std::optional<uint> serverId(const Uuid& id) const;

Q_SIGNALS:
    // The user chose an action (the default action is "default").
    void actionInvoked(const lumaro::Uuid& id, const QString& actionKey);
    // The user sent a text through the server's inline reply.
    void replied(const lumaro::Uuid& id, const QString& text);
    // The notification went away (reason as the server gives it: 1 expired, 2 dismissed, 3 closed).
    void closed(const lumaro::Uuid& id, uint reason);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString& actionKey, const QDBusMessage& message);
    void onNotificationReplied(uint serverId, const QString& text, const QDBusMessage& message);
    void onNotificationClosed(uint serverId, uint reason, const QDBusMessage& message);
    void onOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    struct Shown {
        uint serverId = 0;
        NotificationLifetime lifetime = NotificationLifetime::untilClosed;
    };
    // A Notify call the server has not answered yet.
    struct Posting {
        Uuid id;
        NotificationLifetime lifetime = NotificationLifetime::untilClosed;
        bool closeOnArrival = false;
    };

    [[nodiscard]] QDBusMessage call(const char* method) const;
    void onPosted(std::uint64_t call, std::optional<uint> serverId);
    void closeServerId(uint serverId) const;
    [[nodiscard]] std::optional<Uuid> ourId(uint serverId, const QDBusMessage& message) const;
    void forget(const Uuid& id);
    [[nodiscard]] QString busId() const;
    void writeLedger() const;

    QDBusConnection bus_;
    std::filesystem::path ledgerFile_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QString owner_;
    mutable QString busId_;
    std::optional<QStringList> capabilities_;
    std::map<Uuid, Shown> shown_;
    std::map<std::uint64_t, Posting> posting_;
    std::uint64_t callsSent_ = 0;
    std::optional<NotificationLedger> earlierRun_;
};

// "&", "<" and ">" as entities, so a server that reads markup shows the text as it is.
[[nodiscard]] QString escapedNotificationBody(const QString& text);

} // namespace lumaro

// The desktop's notification server (org.freedesktop.Notifications) as this application uses
// it: notifications are named by our own identifiers, and the server's ids stay in here.
// Nothing here waits for the server: what it offers is asked at start and whenever another
// server takes the name (NotificationServer), posts made before it answered wait in order and
// go once it has, and posting and closing are otherwise fire and forget. The ids of our
// notifications belong to one server instance, so they are all forgotten when another process
// takes the server's name; answers (actions, inline replies, closings) are taken only from the
// server that owns the name and only for our own ids.
//
// A notification's buttons answer only the connection that posted it, so one that offers
// actions must not outlive this process: the ledger on disk lists them for the next start,
// which closes what a crashed run left, and an orderly end withdraws them first.
#pragma once

#include "platform/NotificationIcon.h"
#include "platform/NotificationLedger.h"
#include "platform/NotificationServer.h"
#include "platform/Uuid.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <qcorotask.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

Q_DECLARE_METATYPE(lumaro::Uuid)

namespace lumaro {

class NotificationLedgerFile;

// A field to type the answer in, where the server offers one (KDE's inline replies); where it
// does not, the action is a plain button.
struct NotificationTextInput {
    QString placeholder;
    QString submitLabel;
};

// One button of a notification: the key the server sends back and the label it shows.
struct NotificationAction {
    QString key;
    QString label;
    std::optional<NotificationTextInput> textInput = std::nullopt;
};

struct NotificationsOptions {
    std::filesystem::path ledgerFile = NotificationLedger::defaultPath();
    // Looks for the application's icon on the disk thread, before the first post; when empty,
    // the icon is looked for in the data folders and beside the running program.
    std::function<NotificationIcon()> findIcon;
    // How long a question to the server or the bus may go unanswered.
    std::chrono::milliseconds questionTimeout {5000};
};

class Notifications : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceName = NotificationServer::serviceName;
    static constexpr const char* applicationName = "Lumaro";
    // The key under which a text input goes to a server that offers inline replies.
    static constexpr const char* inlineReplyKey = "inline-reply";

    explicit Notifications(QDBusConnection bus = QDBusConnection::sessionBus(),
        std::filesystem::path ledgerFile = NotificationLedger::defaultPath(), QObject* parent = nullptr);
    Notifications(QDBusConnection bus, NotificationsOptions options, QObject* parent = nullptr);
    ~Notifications() override;

    // What the current server offers ("actions", "body-markup", "inline-reply", ...), once it
    // said; empty until then and when it did not.
    [[nodiscard]] QStringList capabilities() const { return server_->capabilities(); }
    // What the current server is, once it said; nothing until then and when it did not.
    [[nodiscard]] std::optional<NotificationServerInformation> serverInformation() const;
    // There is no permission to ask for here: it counts as granted when the server answers
    // GetServerInformation. The answer comes later, on the main thread, with the D-Bus error's
    // text when none answered. Nothing else waits for it.
    void askPermission(std::function<void(bool granted, const QString& error)> answer);

    // Shows a notification under our identifier, replacing the one already shown under it.
    // The title is plain text for every server; the body is escaped where the server reads
    // markup in bodies. The application's icon and the hints "desktop-entry" and
    // "suppress-sound" are always sent; extra hints are added to them and win over them.
    void post(const Uuid& id, const QString& title, const QString& body, const QList<NotificationAction>& actions,
        const QVariantMap& extraHints = {});
    // Withdraws the notification shown under our identifier; nothing when there is none.
    void close(const Uuid& id);
    // Closes the notifications with actions that the previous run left, when the bus and the
    // server are still the ones that showed them; otherwise forgets them, since their ids may
    // now be other programs' notifications. Once per start.
    void closeEarlierRun();
    // The process is ending: withdraws every notification of ours that offers actions
    // (including those the server has not given an id yet) and posts nothing more. Done when
    // the server has answered each close and the ledger is on disk, or after the question
    // time limit. The object must outlive the wait.
    [[nodiscard]] QCoro::Task<> withdrawAnswerable();

    // The server's id of the notification shown under our identifier, once the server answered.
    [[nodiscard]] std::optional<uint> serverId(const Uuid& id) const;

Q_SIGNALS:
    // The user chose an action (the default action is "default").
    void actionInvoked(const lumaro::Uuid& id, const QString& actionKey);
    // The user sent a text through the action's field (actionKey is the action's own key).
    void replied(const lumaro::Uuid& id, const QString& actionKey, const QString& text);
    // The notification went away (reason as the server gives it: 1 expired, 2 dismissed, 3 closed).
    void closed(const lumaro::Uuid& id, uint reason);
    // The withdrawal at the end is complete.
    void withdrawn();

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString& actionKey, const QDBusMessage& message);
    void onNotificationReplied(uint serverId, const QString& text, const QDBusMessage& message);
    void onNotificationClosed(uint serverId, uint reason, const QDBusMessage& message);

private:
    struct Post {
        Uuid id;
        QString title;
        QString body;
        QList<NotificationAction> actions;
        QVariantMap extraHints;
    };
    struct Shown {
        uint serverId = 0;
        bool answerable = false; // offers actions
        QString replyKey;        // the action whose field became the server's inline reply
    };
    // A Notify call the server has not answered yet.
    struct Posting {
        Uuid id;
        Shown shown;
        bool closeOnArrival = false;
    };

    [[nodiscard]] bool ready() const { return icon_.has_value() && server_->settled(); }
    void onReady();
    void onOwnerChanged();
    void send(const Post& post);
    void onPosted(std::uint64_t call, std::optional<uint> serverId);
    QDBusPendingCall closeServerId(uint serverId) const;
    [[nodiscard]] std::optional<Uuid> ourId(uint serverId, const QDBusMessage& message) const;
    void forget(const Uuid& id);
    void writeLedger() const;
    void closeEarlierRunOnceKnown();
    void answerPermissions();
    // The end's withdrawal: each close is followed until the server answers it.
    void withdraw(const Uuid& id, uint serverId);
    void finishWithdrawalWhenDone();

    QDBusConnection bus_;
    const std::chrono::milliseconds questionTimeout_;
    QThreadPool diskThread_;
    NotificationServer* server_ = nullptr;
    std::unique_ptr<NotificationLedgerFile> ledger_;
    std::optional<NotificationIcon> icon_;
    std::deque<Post> waiting_;
    std::map<Uuid, Shown> shown_;
    std::map<std::uint64_t, Posting> posting_;
    std::uint64_t callsSent_ = 0;
    enum class EarlierRun { untouched, toClose, handled } earlierRun_ = EarlierRun::untouched;
    std::vector<std::function<void(bool, const QString&)>> permissionAnswers_;
    bool withdrawing_ = false;
    int withdrawalsInFlight_ = 0;
};

// "&", "<" and ">" as entities, so a server that reads markup shows the text as it is.
[[nodiscard]] QString escapedNotificationBody(const QString& text);

} // namespace lumaro

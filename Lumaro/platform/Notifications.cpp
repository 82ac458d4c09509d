#include "platform/Notifications.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace lumaro {
namespace {

const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
// A server that takes longer than this to list its capabilities is treated as absent for
// this question; the next question asks again.
constexpr int questionTimeoutMs = 5000;

QStringList flattened(const QList<NotificationAction>& actions)
{
    QStringList keysAndLabels;
    for (const auto& action : actions)
        keysAndLabels << action.key << action.label;
    return keysAndLabels;
}

} // namespace

QString escapedNotificationBody(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

Notifications::Notifications(QDBusConnection bus, std::filesystem::path ledgerFile, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , ledgerFile_(std::move(ledgerFile))
    , earlierRun_(NotificationLedger::read(ledgerFile_))
{
    const QString service = QString::fromLatin1(serviceName);
    watcher_ = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &Notifications::onOwnerChanged);
    if (auto* daemon = bus_.interface()) {
        const auto owner = daemon->serviceOwner(service);
        if (owner.isValid())
            owner_ = owner.value();
    }
    bus_.connect(service, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(service, objectPath, interfaceName, QStringLiteral("NotificationReplied"), this,
        SLOT(onNotificationReplied(uint, QString, QDBusMessage)));
    bus_.connect(service, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
}

Notifications::~Notifications() = default;

QDBusMessage Notifications::call(const char* method) const
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), objectPath, interfaceName,
        QString::fromLatin1(method));
}

QStringList Notifications::capabilities()
{
    if (capabilities_)
        return *capabilities_;
    const auto reply = bus_.call(call("GetCapabilities"), QDBus::Block, questionTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return {};
    capabilities_ = reply.arguments().constFirst().toStringList();
    return *capabilities_;
}

std::optional<NotificationServerInformation> Notifications::serverInformation()
{
    const auto reply = bus_.call(call("GetServerInformation"), QDBus::Block, questionTimeoutMs);
    const auto arguments = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || arguments.size() != 4)
        return std::nullopt;
    return NotificationServerInformation {arguments[0].toString(), arguments[1].toString(), arguments[2].toString(),
        arguments[3].toString()};
}

void Notifications::post(const Uuid& id, const QString& title, const QString& body,
    const QList<NotificationAction>& actions, const QVariantMap& extraHints, NotificationLifetime lifetime)
{
    QVariantMap hints {{QStringLiteral("desktop-entry"), QStringLiteral("lumaro")},
        {QStringLiteral("suppress-sound"), true}};
    hints.insert(extraHints);
    const auto current = shown_.find(id);
    const uint replaces = current == shown_.end() ? 0 : current->second.serverId;
    const QString shownBody = hasCapability(QStringLiteral("body-markup")) ? escapedNotificationBody(body) : body;

    auto message = call("Notify");
    message << QString::fromLatin1(applicationName) << replaces << QString() << title << shownBody
            << flattened(actions) << hints << -1;
    posting_[id] = Posting {lifetime, false};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    const unsigned generation = generation_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, generation](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        done->deleteLater();
        onPosted(id, reply.isValid() ? std::optional(reply.value()) : std::nullopt, generation);
    });
}

void Notifications::onPosted(const Uuid& id, std::optional<uint> serverId, unsigned generation)
{
    const auto posting = posting_.find(id);
    if (posting == posting_.end() || generation != generation_) {
        // Posted to a server that has gone since, or withdrawn and already settled.
        return;
    }
    const Posting settled = posting->second;
    posting_.erase(posting);
    if (!serverId)
        return;
    if (settled.closeOnArrival) {
        closeServerId(*serverId);
        return;
    }
    auto& shown = shown_[id];
    // An earlier notification under the same identifier that the server did not replace.
    if (shown.serverId != 0 && shown.serverId != *serverId)
        closeServerId(shown.serverId);
    shown = Shown {*serverId, settled.lifetime};
    writeLedger();
}

void Notifications::close(const Uuid& id)
{
    if (const auto posting = posting_.find(id); posting != posting_.end())
        posting->second.closeOnArrival = true;
    const auto shown = shown_.find(id);
    if (shown == shown_.end())
        return;
    closeServerId(shown->second.serverId);
    forget(id);
}

void Notifications::closeServerId(uint serverId) const
{
    auto message = call("CloseNotification");
    message << serverId;
    bus_.asyncCall(message);
}

void Notifications::forget(const Uuid& id)
{
    const auto shown = shown_.find(id);
    if (shown == shown_.end())
        return;
    const bool listed = shown->second.lifetime == NotificationLifetime::closedAtNextStart;
    shown_.erase(shown);
    if (listed)
        writeLedger();
}

void Notifications::closeEarlierRun()
{
    if (!earlierRun_)
        return;
    const auto earlier = std::exchange(earlierRun_, std::nullopt);
    if (!owner_.isEmpty() && earlier->serverName == owner_.toStdString() && earlier->busId == busId().toStdString()) {
        for (const auto serverId : earlier->ids)
            closeServerId(serverId);
    }
    writeLedger();
}

std::optional<uint> Notifications::serverId(const Uuid& id) const
{
    const auto shown = shown_.find(id);
    return shown == shown_.end() ? std::nullopt : std::optional(shown->second.serverId);
}

QString Notifications::busId() const
{
    const auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    const auto reply = bus_.call(message, QDBus::Block, questionTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return {};
    return reply.arguments().constFirst().toString();
}

void Notifications::writeLedger() const
{
    NotificationLedger ledger {busId().toStdString(), owner_.toStdString(), {}};
    for (const auto& [id, shown] : shown_)
        if (shown.lifetime == NotificationLifetime::closedAtNextStart)
            ledger.ids.push_back(shown.serverId);
    // A ledger that cannot be written costs only the clearing at the next start.
    (void)ledger.write(ledgerFile_);
}

std::optional<Uuid> Notifications::ourId(uint serverId, const QDBusMessage& message) const
{
    // Anyone on the bus can send a signal with this interface's name; only the server's count.
    if (owner_.isEmpty() || message.service() != owner_)
        return std::nullopt;
    for (const auto& [id, shown] : shown_)
        if (shown.serverId == serverId)
            return id;
    return std::nullopt;
}

void Notifications::onActionInvoked(uint serverId, const QString& actionKey, const QDBusMessage& message)
{
    if (const auto id = ourId(serverId, message))
        Q_EMIT actionInvoked(*id, actionKey);
}

void Notifications::onNotificationReplied(uint serverId, const QString& text, const QDBusMessage& message)
{
    if (const auto id = ourId(serverId, message))
        Q_EMIT replied(*id, text);
}

void Notifications::onNotificationClosed(uint serverId, uint reason, const QDBusMessage& message)
{
    const auto id = ourId(serverId, message);
    if (!id)
        return;
    forget(*id);
    Q_EMIT closed(*id, reason);
}

void Notifications::onOwnerChanged(const QString& /*service*/, const QString& /*oldOwner*/, const QString& newOwner)
{
    // Another server instance: our ids mean nothing to it, and its capabilities may differ.
    owner_ = newOwner;
    ++generation_;
    capabilities_.reset();
    posting_.clear();
    const bool listed = !shown_.empty();
    shown_.clear();
    if (listed)
        writeLedger();
}

} // namespace lumaro

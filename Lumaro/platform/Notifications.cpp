#include "platform/Notifications.h"

#include "platform/DBusAnswer.h"
#include "platform/NotificationLedgerFile.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace lumaro {
namespace {

// Runs on the disk thread; what it would throw would come out on the event loop, so an icon
// that cannot be looked for is none.
std::function<NotificationIcon()> iconFinder(std::function<NotificationIcon()> given)
{
    if (!given) {
        // The program's folder is asked here, on the main thread, where the application object lives.
        const auto programFolder = QCoreApplication::instance()
            ? std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())
            : std::filesystem::path();
        given = [programFolder] { return NotificationIcon::find(NotificationIcon::dataFolders(), programFolder); };
    }
    return [find = std::move(given)] {
        try {
            return find();
        } catch (...) {
            return NotificationIcon {};
        }
    };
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
    : Notifications(std::move(bus), NotificationsOptions {.ledgerFile = std::move(ledgerFile), .findIcon = {}}, parent)
{
}

Notifications::Notifications(QDBusConnection bus, NotificationsOptions options, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , questionTimeout_(options.questionTimeout)
{
    // One thread, so the earlier run's ledger is read before this run writes its own.
    diskThread_.setMaxThreadCount(1);
    ledger_ = std::make_unique<NotificationLedgerFile>(std::move(options.ledgerFile), diskThread_);
    connect(ledger_.get(), &NotificationLedgerFile::earlierReadNow, this, &Notifications::closeEarlierRunOnceKnown);
    connect(ledger_.get(), &NotificationLedgerFile::idleNow, this, &Notifications::finishWithdrawalWhenDone);

    server_ = new NotificationServer(bus_, questionTimeout_, this);
    connect(server_, &NotificationServer::settledNow, this, &Notifications::onReady);
    connect(server_, &NotificationServer::ownerChanged, this, &Notifications::onOwnerChanged);
    connect(server_, &NotificationServer::identityKnown, this, &Notifications::answerPermissions);

    auto* finding = new QFutureWatcher<NotificationIcon>(this);
    connect(finding, &QFutureWatcherBase::finished, this, [this, finding] {
        icon_ = finding->result();
        finding->deleteLater();
        onReady();
    });
    finding->setFuture(QtConcurrent::run(&diskThread_, iconFinder(std::move(options.findIcon))));

    // From any sender: naming the service would make QtDBus ask the bus for its owner and wait
    // for the answer. Each signal's sender is checked against the owner on arrival instead.
    const QString path = QString::fromLatin1(NotificationServer::objectPath);
    const QString interface = QString::fromLatin1(NotificationServer::interfaceName);
    bus_.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(QString(), path, interface, QStringLiteral("NotificationReplied"), this,
        SLOT(onNotificationReplied(uint, QString, QDBusMessage)));
    bus_.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
}

// The ledger file goes first: it finishes its writes on the disk thread, which outlives it.
Notifications::~Notifications()
{
    ledger_.reset();
}

void Notifications::onReady()
{
    if (!ready())
        return;
    closeEarlierRunOnceKnown();
    // In the order they were made.
    const std::deque<Post> posts = std::exchange(waiting_, {});
    for (const auto& post : posts)
        send(post);
}

void Notifications::post(const Uuid& id, const QString& title, const QString& body,
    const QList<NotificationAction>& actions, const QVariantMap& extraHints)
{
    // The process is ending: a notification shown now could only offer dead buttons.
    if (withdrawing_)
        return;
    Post post {id, title, body, actions, extraHints};
    if (ready() && waiting_.empty())
        send(post);
    else
        waiting_.push_back(std::move(post));
}

void Notifications::send(const Post& post)
{
    QVariantMap hints {{QStringLiteral("desktop-entry"), QStringLiteral("lumaro")},
        {QStringLiteral("suppress-sound"), true}};
    if (!icon_->imagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), icon_->imagePath);
    Shown shown {0, !post.actions.isEmpty(), {}};
    QStringList keysAndLabels;
    for (const auto& action : post.actions) {
        // A server shows one reply field per notification.
        if (action.textInput && shown.replyKey.isEmpty() && server_->offers(QStringLiteral("inline-reply"))) {
            shown.replyKey = action.key;
            keysAndLabels << QString::fromLatin1(inlineReplyKey) << action.label;
            hints.insert(QStringLiteral("x-kde-reply-placeholder-text"), action.textInput->placeholder);
            hints.insert(QStringLiteral("x-kde-reply-submit-button-text"), action.textInput->submitLabel);
        } else {
            keysAndLabels << action.key << action.label;
        }
    }
    hints.insert(post.extraHints);
    const auto current = shown_.find(post.id);
    const uint replaces = current == shown_.end() ? 0 : current->second.serverId;
    const QString body
        = server_->offers(QStringLiteral("body-markup")) ? escapedNotificationBody(post.body) : post.body;

    auto message = NotificationServer::call("Notify");
    message << QString::fromLatin1(applicationName) << replaces << icon_->appIcon << post.title << body
            << keysAndLabels << hints << -1;
    const auto number = ++callsSent_;
    posting_[number] = Posting {post.id, shown, false};
    whenAnswered(bus_, bus_.asyncCall(message), this, [this, number](const QDBusMessage& reply) {
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1;
        onPosted(number, answered ? std::optional(reply.arguments().constFirst().toUInt()) : std::nullopt);
    });
}

void Notifications::onPosted(std::uint64_t call, std::optional<uint> serverId)
{
    const auto posting = posting_.find(call);
    // Not there when the server changed meanwhile: its answer is not the current server's id.
    if (posting == posting_.end())
        return;
    const Posting settled = posting->second;
    posting_.erase(posting);
    if (!serverId) {
        finishWithdrawalWhenDone();
        return;
    }
    if (settled.closeOnArrival) {
        if (withdrawing_)
            withdraw(settled.id, *serverId);
        else
            closeServerId(*serverId);
        finishWithdrawalWhenDone();
        return;
    }
    auto& shown = shown_[settled.id];
    // An earlier notification under the same identifier that the server did not replace.
    if (shown.serverId != 0 && shown.serverId != *serverId)
        closeServerId(shown.serverId);
    const bool listed = settled.shown.answerable || shown.answerable;
    shown = settled.shown;
    shown.serverId = *serverId;
    if (listed)
        writeLedger();
}

void Notifications::close(const Uuid& id)
{
    std::erase_if(waiting_, [&id](const Post& post) { return post.id == id; });
    for (auto& [call, posting] : posting_)
        if (posting.id == id)
            posting.closeOnArrival = true;
    const auto shown = shown_.find(id);
    if (shown == shown_.end())
        return;
    closeServerId(shown->second.serverId);
    forget(id);
}

QDBusPendingCall Notifications::closeServerId(uint serverId) const
{
    auto message = NotificationServer::call("CloseNotification");
    message << serverId;
    return bus_.asyncCall(message, static_cast<int>(questionTimeout_.count()));
}

void Notifications::forget(const Uuid& id)
{
    const auto shown = shown_.find(id);
    if (shown == shown_.end())
        return;
    const bool listed = shown->second.answerable;
    shown_.erase(shown);
    if (listed)
        writeLedger();
}

std::optional<uint> Notifications::serverId(const Uuid& id) const
{
    const auto shown = shown_.find(id);
    return shown == shown_.end() ? std::nullopt : std::optional(shown->second.serverId);
}

void Notifications::writeLedger() const
{
    NotificationLedger ledger {server_->busId().toStdString(), server_->owner().toStdString(), {}};
    for (const auto& [id, shown] : shown_)
        if (shown.answerable)
            ledger.ids.push_back(shown.serverId);
    ledger_->write(std::move(ledger));
}

std::optional<Uuid> Notifications::ourId(uint serverId, const QDBusMessage& message) const
{
    // Anyone on the bus can send a signal with this interface's name; only the server's count.
    if (server_->owner().isEmpty() || message.service() != server_->owner())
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
    const auto id = ourId(serverId, message);
    if (!id)
        return;
    // A reply to a notification that has no field is not an answer we offered.
    const QString replyKey = shown_.at(*id).replyKey;
    if (!replyKey.isEmpty())
        Q_EMIT replied(*id, replyKey, text);
}

void Notifications::onNotificationClosed(uint serverId, uint reason, const QDBusMessage& message)
{
    const auto id = ourId(serverId, message);
    if (!id)
        return;
    forget(*id);
    Q_EMIT closed(*id, reason);
}

void Notifications::onOwnerChanged()
{
    // Another server instance: our ids mean nothing to it. Posts not sent yet wait for what
    // the new one offers.
    posting_.clear();
    const bool listed = !shown_.empty();
    shown_.clear();
    if (listed)
        writeLedger();
    finishWithdrawalWhenDone();
}

} // namespace lumaro

// A notification server for tests: a real org.freedesktop.Notifications service on a private
// bus. It records every call it receives, answers GetCapabilities and GetServerInformation as
// configured, sends ActionInvoked, NotificationReplied and NotificationClosed on request, and
// can be restarted as a new server with a new unique name. It answers on a thread of its own,
// as a server in another process would, so a client that waits for an answer on the main
// thread gets one; it can also hold its answers to the questions, or never answer at all.
#pragma once

#include "appsupport/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace lumaro::testing {

// One Notify call as the server received it, with the id it answered.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    uint id = 0;
};

struct ServerIdentity {
    QString name = QStringLiteral("lumaro-test-server");
    QString vendor = QStringLiteral("Lumaro");
    QString version = QStringLiteral("1.0");
    QString specVersion = QStringLiteral("1.2");
};

// How the server answers the calls it receives.
enum class Answering {
    atOnce,        // as a working server does
    questionsHeld, // GetCapabilities and GetServerInformation wait for answerHeldQuestions()
    never,         // owns the name and answers nothing, as a hung server
};

// Sends one of the notification interface's signals from connection, as if it were the
// server; a test sends them from another connection to play an impostor.
void sendNotificationSignal(const QDBusConnection& connection, const QString& signal, const QVariantList& arguments);

class TestNotificationServer : public QObject {
    Q_OBJECT

public:
    explicit TestNotificationServer(PrivateBus& bus, QStringList capabilities = {QStringLiteral("actions"),
        QStringLiteral("body")}, ServerIdentity identity = {});
    ~TestNotificationServer() override;

    // The unique bus name of the connection that owns the service now.
    [[nodiscard]] QString uniqueName() const;
    // Stops owning the service and owns it again from a new connection: a new unique name, ids
    // counted from 1 again, nothing recorded yet, as a server that was restarted.
    void restart();
    // Stops owning the service, as a server that went away.
    void stop();

    void setCapabilities(QStringList capabilities);
    // For the calls from now on, and for the server after a restart.
    void setAnswering(Answering answering);
    // Answers the questions held so far, in the order they came, and the later ones at once.
    void answerHeldQuestions();
    // How many times the method was called since the server last started.
    [[nodiscard]] std::size_t calls(const QString& method) const;

    [[nodiscard]] std::vector<NotifyCall> notifies() const;
    [[nodiscard]] std::vector<uint> closes() const;
    // Runs the event loop until that many calls arrived; false when they did not come.
    [[nodiscard]] bool waitForNotifies(std::size_t count) const;
    [[nodiscard]] bool waitForCloses(std::size_t count) const;

    void sendActionInvoked(uint id, const QString& actionKey) const;
    void sendNotificationReplied(uint id, const QString& text) const;
    void sendNotificationClosed(uint id, uint reason) const;

    // Called by the service object, on the server's thread, for each call it gets: true when
    // the call's answer is withheld (the service then answers nothing itself).
    [[nodiscard]] bool withhold(const QDBusMessage& call);
    uint recordNotify(NotifyCall call);
    // A server that answers nothing does not report the closing either.
    void recordClose(uint id, bool reportClosed = true);
    [[nodiscard]] QStringList capabilities() const;
    [[nodiscard]] const ServerIdentity& identity() const { return identity_; }

private:
    void start();
    [[nodiscard]] QDBusConnection connection() const;
    [[nodiscard]] QDBusMessage answerTo(const QDBusMessage& question) const;

    PrivateBus& bus_;
    const ServerIdentity identity_;
    QThread thread_;
    std::unique_ptr<QObject> service_;
    mutable QMutex mutex_; // guards what follows: the service's thread writes, the test reads
    QStringList capabilities_;
    Answering answering_ = Answering::atOnce;
    std::vector<QDBusMessage> held_;
    std::vector<QString> calls_;
    std::optional<QDBusConnection> connection_;
    QString connectionName_; // main thread only
    uint nextId_ = 1;
    std::vector<NotifyCall> notifies_;
    std::vector<uint> closes_;
    std::vector<uint> open_;
};

} // namespace lumaro::testing

/*
 * Plays the desktop's notification service on a private bus. Calls arrive on the server's own
 * thread through the exported object, which asks withhold() first and then records them here,
 * while the test reads copies and sends signals from its thread. One mutex guards the records, the
 * answering mode and the connection that both threads use, and it is released before a message is
 * sent. stop() gives up the name but keeps the records; restart() clears them before it claims the
 * name again.
 */
#include "appsupport/TestNotificationServer.h"

#include "appsupport/NotificationService.h"

#include <QDBusMessage>
#include <QMutexLocker>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <utility>

namespace lumaro::testing {
namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
// Connection names are process-wide; each start takes a name no connection had before.
std::atomic<int> startsSoFar {0};
// Long enough for a loaded machine; a call that has not come by then is not coming.
constexpr int waitLimitMs = 20000;

} // namespace

void sendNotificationSignal(const QDBusConnection& connection, const QString& signal, const QVariantList& arguments)
{
    // The interface has the same name as the service, so serviceName stands for both.
    auto message = QDBusMessage::createSignal(objectPath, serviceName, signal);
    message.setArguments(arguments);
    if (!connection.send(message))
        throw std::runtime_error("could not send " + signal.toStdString());
}

TestNotificationServer::TestNotificationServer(PrivateBus& bus, QStringList capabilities, ServerIdentity identity)
    : bus_(bus)
    , identity_(std::move(identity))
    , service_(std::make_unique<NotificationService>(*this))
    , capabilities_(std::move(capabilities))
{
    // Moved before start() exports it, so that QtDBus runs its slots on thread_ from the first
    // call on.
    service_->moveToThread(&thread_);
    thread_.start();
    start();
}

TestNotificationServer::~TestNotificationServer()
{
    stop();
    // The thread must have ended before the members go: service_ belongs to it, and Qt aborts when
    // a running QThread is destroyed.
    thread_.quit();
    thread_.wait();
}

QDBusConnection TestNotificationServer::connection() const
{
    const QMutexLocker lock(&mutex_);
    if (!connection_)
        throw std::runtime_error("the test notification server is stopped");
    return *connection_;
}

void TestNotificationServer::start()
{
    connectionName_ = QStringLiteral("notification-server-%1").arg(++startsSoFar);
    auto bus = bus_.connection(connectionName_);
    // The object is exported before the name is claimed, so a client that sees the name appear can
    // already call it.
    if (!bus.registerObject(objectPath, service_.get(), QDBusConnection::ExportAllSlots)
        || !bus.registerService(serviceName))
        throw std::runtime_error("the test notification server could not own its name");
    const QMutexLocker lock(&mutex_);
    connection_ = bus;
}

void TestNotificationServer::stop()
{
    // Already stopped, as when the destructor runs after a test called stop() itself.
    if (connectionName_.isEmpty())
        return;
    std::optional<QDBusConnection> bus;
    {
        const QMutexLocker lock(&mutex_);
        // Emptied first, so that a close recorded from here on finds no connection and sends no
        // signal.
        bus = std::exchange(connection_, std::nullopt);
    }
    bus->unregisterService(serviceName);
    bus->unregisterObject(objectPath);
    // Qt closes a named connection only once no QDBusConnection refers to it, so this copy goes
    // before the disconnect.
    bus.reset();
    bus_.disconnect(connectionName_);
    connectionName_.clear();
}

void TestNotificationServer::restart()
{
    stop();
    {
        // Cleared while the name is not owned, so no call to the new server is lost. Held
        // questions are dropped unanswered; the capabilities and the answering mode stay.
        const QMutexLocker lock(&mutex_);
        nextId_ = 1;
        notifies_.clear();
        closes_.clear();
        open_.clear();
        held_.clear();
        calls_.clear();
    }
    start();
}

QString TestNotificationServer::uniqueName() const
{
    // Checked first because connection() throws when the server is stopped.
    return connectionName_.isEmpty() ? QString() : connection().baseService();
}

void TestNotificationServer::setCapabilities(QStringList capabilities)
{
    const QMutexLocker lock(&mutex_);
    capabilities_ = std::move(capabilities);
}

void TestNotificationServer::setAnswering(Answering answering)
{
    const QMutexLocker lock(&mutex_);
    answering_ = answering;
}

void TestNotificationServer::answerHeldQuestions()
{
    std::vector<QDBusMessage> held;
    std::optional<QDBusConnection> bus;
    {
        // The mode and the held list change under one lock, so a question arriving meanwhile
        // either joins this batch or is answered at once.
        const QMutexLocker lock(&mutex_);
        answering_ = Answering::atOnce;
        held = std::exchange(held_, {});
        bus = connection_;
    }
    if (!bus)
        return;
    // Sent without the lock, because answerTo() takes the same non-recursive mutex through
    // capabilities().
    for (const auto& question : held)
        bus->send(answerTo(question));
}

QDBusMessage TestNotificationServer::answerTo(const QDBusMessage& question) const
{
    // The list is read now, so a change made while the question was held shows in the answer.
    if (question.member() == QStringLiteral("GetCapabilities"))
        return question.createReply(QVariant(capabilities()));
    // The order matches GetServerInformation: the return value first, then its out parameters.
    return question.createReply(
        QVariantList {identity_.name, identity_.vendor, identity_.version, identity_.specVersion});
}

bool TestNotificationServer::withhold(const QDBusMessage& call)
{
    const QMutexLocker lock(&mutex_);
    // Logged before the mode is looked at, so calls() also counts calls that get no answer.
    calls_.push_back(call.member());
    if (answering_ == Answering::never)
        return true;
    // Only these two can be held; in that mode Notify and CloseNotification are still answered at
    // once.
    const bool question = call.member() == QStringLiteral("GetCapabilities")
        || call.member() == QStringLiteral("GetServerInformation");
    if (answering_ == Answering::questionsHeld && question) {
        held_.push_back(call);
        return true;
    }
    return false;
}

std::size_t TestNotificationServer::calls(const QString& method) const
{
    const QMutexLocker lock(&mutex_);
    return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), method));
}

QStringList TestNotificationServer::capabilities() const
{
    const QMutexLocker lock(&mutex_);
    return capabilities_;
}

std::vector<NotifyCall> TestNotificationServer::notifies() const
{
    const QMutexLocker lock(&mutex_);
    return notifies_;
}

std::vector<uint> TestNotificationServer::closes() const
{
    const QMutexLocker lock(&mutex_);
    return closes_;
}

bool TestNotificationServer::waitForNotifies(std::size_t count) const
{
    // More calls than count also satisfy this, so a test that needs an exact number checks the
    // size itself.
    return QTest::qWaitFor([&] { return notifies().size() >= count; }, waitLimitMs);
}

bool TestNotificationServer::waitForCloses(std::size_t count) const
{
    return QTest::qWaitFor([&] { return closes().size() >= count; }, waitLimitMs);
}

// Like the two senders below, throws std::runtime_error while the server is stopped, through
// connection().
void TestNotificationServer::sendActionInvoked(uint id, const QString& actionKey) const
{
    sendNotificationSignal(connection(), QStringLiteral("ActionInvoked"), {id, actionKey});
}

void TestNotificationServer::sendNotificationReplied(uint id, const QString& text) const
{
    sendNotificationSignal(connection(), QStringLiteral("NotificationReplied"), {id, text});
}

void TestNotificationServer::sendNotificationClosed(uint id, uint reason) const
{
    sendNotificationSignal(connection(), QStringLiteral("NotificationClosed"), {id, reason});
}

uint TestNotificationServer::recordNotify(NotifyCall call)
{
    const QMutexLocker lock(&mutex_);
    // An id is reused only while its notification is open. With 1 and 2 open, replacesId 2 gives 2
    // again; once 2 is closed, the same call gives 3. A replacesId of 0 matches nothing, as ids
    // start at 1.
    const bool replaces = std::find(open_.begin(), open_.end(), call.replacesId) != open_.end();
    call.id = replaces ? call.replacesId : nextId_++;
    if (!replaces)
        open_.push_back(call.id);
    notifies_.push_back(std::move(call));
    return notifies_.back().id;
}

void TestNotificationServer::recordClose(uint id, bool reportClosed)
{
    std::optional<QDBusConnection> bus;
    {
        const QMutexLocker lock(&mutex_);
        closes_.push_back(id);
        const auto found = std::find(open_.begin(), open_.end(), id);
        // An unknown or already closed id stays in closes_ but sends no signal.
        if (found == open_.end())
            return;
        open_.erase(found);
        // A call that arrives while the server stops (at the end of a test) is answered by
        // no one, as a server that went away answers nothing.
        if (!connection_ || !reportClosed)
            return;
        bus = *connection_;
    }
    // As a real server does: a notification closed through the call reports reason 3.
    sendNotificationSignal(*bus, QStringLiteral("NotificationClosed"), {id, 3U});
}

} // namespace lumaro::testing

/*
 * Plays the panel's side of the status-item protocol over D-Bus, so that tests can read and click
 * a menu as another program would. Each request is built as a method call and goes through
 * answer(), which turns an error or a timeout into an empty result. Reading the entries and
 * clicking one both ask for the menu's path first, which is itself a property read, so a failure
 * there ends the operation before the menu is called. The layout reply is then unpacked by hand,
 * in the exact order of its D-Bus signature.
 */
#include "ui/PanelMenuClient.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>

#include <atomic>

namespace lumaro::testing {

namespace {

// In milliseconds, and an upper bound only: the wait ends as soon as the reply is in.
constexpr int answerWaitMs = 20000;
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// Numbers the connections. Qt hands back the existing connection when a name is already taken, so
// two clients under one name would share it, and the first to be destroyed would disconnect the
// other.
std::atomic<int> clientsSoFar { 0 };

std::optional<QDBusMessage> answer(const QDBusConnection& bus, const QDBusMessage& call)
{
    QDBusPendingCall pending = bus.asyncCall(call);
    // qWaitFor() runs the event loop, which lets an item on this same thread answer. A blocking
    // call would stop it from doing so until the timeout.
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, answerWaitMs) || pending.isError())
        return std::nullopt;
    return pending.reply();
}

// One entry of the layout, a (ia{sv}av) structure; its own children are not read.
PanelMenuEntry readEntry(const QDBusArgument& argument)
{
    PanelMenuEntry entry;
    QVariantMap properties;
    argument.beginStructure();
    argument >> entry.id >> properties;
    argument.beginArray();
    // The argument is a read cursor, so the children are taken out and dropped to bring it to the
    // end of the array before the array and the structure are closed.
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
    }
    argument.endArray();
    argument.endStructure();
    // A property that was not sent gives an invalid variant, hence an empty label, no separator
    // and no check mark. Only "enabled" needs a default of its own, since the menu protocol takes
    // a missing one as true. A toggle state other than 1 counts as unchecked.
    entry.label = properties.value(QStringLiteral("label")).toString();
    entry.separator = properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    entry.checkable
        = properties.value(QStringLiteral("toggle-type")).toString() == QLatin1String("checkmark");
    entry.checked = properties.value(QStringLiteral("toggle-state")).toInt() == 1;
    entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    return entry;
}

} // namespace

// connectionName_ is declared before bus_ and so is initialised first, which bus_ needs to connect
// under that name.
PanelMenuClient::PanelMenuClient(QString itemService)
    : service_(std::move(itemService))
    , connectionName_(QStringLiteral("lumaro-test-panel-%1").arg(++clientsSoFar))
    , bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_))
{
}

PanelMenuClient::~PanelMenuClient() { QDBusConnection::disconnectFromBus(connectionName_); }

std::optional<QVariant> PanelMenuClient::itemProperty(const QString& name)
{
    auto call = QDBusMessage::createMethodCall(
        service_, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const auto reply = answer(bus_, call);
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    // The Get method returns its value wrapped in a D-Bus variant, so one layer is taken off here.
    return qvariant_cast<QDBusVariant>(reply->arguments().front()).variant();
}

std::optional<QString> PanelMenuClient::menuPath()
{
    const auto menu = itemProperty(QStringLiteral("Menu"));
    if (!menu)
        return std::nullopt;
    return menu->value<QDBusObjectPath>().path();
}

std::optional<std::vector<PanelMenuEntry>> PanelMenuClient::entries()
{
    const auto path = menuPath();
    if (!path)
        return std::nullopt;
    auto call = QDBusMessage::createMethodCall(service_, *path, menuInterface, QStringLiteral("GetLayout"));
    // Starts at the root entry, 0, with no limit on depth, -1, and an empty list of names, which
    // asks for all properties.
    call << 0 << -1 << QStringList();
    const auto reply = answer(bus_, call);
    // The reply carries the layout's revision and then the layout itself, which is why index 1 is
    // read below.
    if (!reply || reply->arguments().size() != 2)
        return std::nullopt;
    // The root entry holds the top level as variants of entries.
    const auto root = reply->arguments().at(1).value<QDBusArgument>();
    std::vector<PanelMenuEntry> entries;
    int rootId = 0;
    QVariantMap rootProperties;
    // root has to be const: QDBusArgument picks its reading functions on a const object and its
    // writing ones otherwise.
    root.beginStructure();
    root >> rootId >> rootProperties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        entries.push_back(readEntry(child.variant().value<QDBusArgument>()));
    }
    root.endArray();
    root.endStructure();
    return entries;
}

bool PanelMenuClient::click(int id)
{
    const auto path = menuPath();
    if (!path)
        return false;
    auto call = QDBusMessage::createMethodCall(service_, *path, menuInterface, QStringLiteral("Event"));
    // The data goes in a QDBusVariant so that it is sent as a variant, as the signature of Event
    // asks; a bare 0 would be sent as an integer. The last argument is the timestamp.
    call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0)))
         << static_cast<uint>(0);
    // Event returns no value, so true means that the call was answered without an error.
    return answer(bus_, call).has_value();
}

} // namespace lumaro::testing

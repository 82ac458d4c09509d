/*
 * Sends one asynchronous D-Bus call per reveal and handles the outcome in the finished handler. An
 * error reply or a passed time limit leads to the fallback, if one was given, and the signal is
 * emitted after it.
 */
#include "platform/FileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>

namespace lumaro {

namespace {
// Also passed as the interface name of the call, which is the same string.
constexpr auto service = "org.freedesktop.FileManager1";
constexpr auto path = "/org/freedesktop/FileManager1";
// Long enough for a file manager that starts on demand, short enough not to leave the user waiting.
constexpr int replyTimeoutMs = 5000;
}

FileManager::FileManager(OpenFolder openFolder, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , openFolder_(std::move(openFolder))
    , bus_(std::move(bus))
{
}

void FileManager::reveal(const std::filesystem::path& file)
{
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
        QString::fromLatin1(service), QStringLiteral("ShowItems"));
    // The second argument is the startup id, left empty.
    call << QStringList { uri } << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, replyTimeoutMs), this);
    const std::filesystem::path folder = file.parent_path();
    // folder is captured by value because the handler runs after reveal() has returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, folder](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const bool byFileManager = !done->isError();
        if (!byFileManager && openFolder_)
            openFolder_(folder);
        emit revealed(byFileManager);
    });
}

} // namespace lumaro

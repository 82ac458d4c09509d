// The answer to an asynchronous D-Bus call, handed to a handler on the context's thread once it
// comes: the reply, or the error (a time limit that passed gives one too). A connection that is
// not connected gets its error as well, on the next turn of the loop, where QtDBus alone would
// never finish the call.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QTimer>

#include <utility>

namespace lumaro {

template <class Handler>
void whenAnswered(const QDBusConnection& bus, const QDBusPendingCall& call, QObject* context, Handler handler)
{
    if (!bus.isConnected()) {
        QTimer::singleShot(0, context, [handler = std::move(handler), reply = call.reply()]() mutable { handler(reply); });
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [handler = std::move(handler)](QDBusPendingCallWatcher* done) mutable {
            done->deleteLater();
            handler(done->reply());
        });
}

} // namespace lumaro

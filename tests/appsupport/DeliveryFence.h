// Proof that a bus has delivered what one connection sent to another: a fence signal goes
// from the sender to the receiver, and messages between two connections keep their order,
// so once the fence arrived, every message the sender sent earlier has been dispatched to the
// receiver's objects on this thread. A test uses it before it checks that nothing happened.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace lumaro::testing {

// Runs the event loop until a fence sent now from sender has reached receiver; false when it
// did not come.
[[nodiscard]] bool waitUntilDelivered(const QDBusConnection& sender, const QDBusConnection& receiver);

// The receiving end of one fence.
class FenceListener : public QObject {
    Q_OBJECT

public:
    explicit FenceListener(QString token)
        : token_(std::move(token))
    {
    }

    [[nodiscard]] bool passed() const { return passed_; }

public Q_SLOTS:
    void onFence(const QString& token);

private:
    const QString token_;
    bool passed_ = false;
};

} // namespace lumaro::testing

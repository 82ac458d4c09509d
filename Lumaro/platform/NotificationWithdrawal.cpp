// The notifications that must not outlive the run that posted them: what a crashed run left is
// closed at the next start, and an orderly end withdraws them itself.
#include "platform/DBusAnswer.h"
#include "platform/NotificationLedgerFile.h"
#include "platform/Notifications.h"

#include <QTimer>

#include <qcorosignal.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace lumaro {

void Notifications::closeEarlierRun()
{
    if (earlierRun_ != EarlierRun::untouched)
        return;
    earlierRun_ = EarlierRun::toClose;
    closeEarlierRunOnceKnown();
}

void Notifications::closeEarlierRunOnceKnown()
{
    if (earlierRun_ != EarlierRun::toClose || !ledger_->earlierRead() || !server_->settled())
        return;
    earlierRun_ = EarlierRun::handled;
    const auto& earlier = ledger_->earlier();
    // The ids mean these notifications only on the bus and to the server instance that gave
    // them; a bus whose id is unknown proves nothing.
    const std::string owner = server_->owner().toStdString();
    const std::string busId = server_->busId().toStdString();
    if (earlier && !owner.empty() && !busId.empty() && earlier->serverName == owner && earlier->busId == busId) {
        for (const auto serverId : earlier->ids)
            closeServerId(serverId);
    }
    writeLedger();
}

QCoro::Task<> Notifications::withdrawAnswerable()
{
    if (!withdrawing_) {
        withdrawing_ = true;
        // Never sent: nothing to withdraw.
        waiting_.clear();
        for (auto& [call, posting] : posting_)
            if (posting.shown.answerable)
                posting.closeOnArrival = true;
        std::vector<std::pair<Uuid, uint>> answerable;
        for (const auto& [id, shown] : shown_)
            if (shown.answerable)
                answerable.emplace_back(id, shown.serverId);
        for (const auto& [id, serverId] : answerable)
            withdraw(id, serverId);
    }
    auto done = qCoro(this, &Notifications::withdrawn, questionTimeout_);
    // Checked after the wait is set up, so an end that comes at once is not missed.
    QTimer::singleShot(0, this, &Notifications::finishWithdrawalWhenDone);
    co_await done;
}

void Notifications::withdraw(const Uuid& id, uint serverId)
{
    ++withdrawalsInFlight_;
    whenAnswered(bus_, closeServerId(serverId), this, [this, id, serverId](const QDBusMessage& reply) {
        --withdrawalsInFlight_;
        // One the server did not close stays in the ledger for the next start.
        const auto shown = shown_.find(id);
        if (reply.type() == QDBusMessage::ReplyMessage && shown != shown_.end() && shown->second.serverId == serverId)
            forget(id);
        finishWithdrawalWhenDone();
    });
}

void Notifications::finishWithdrawalWhenDone()
{
    if (!withdrawing_ || withdrawalsInFlight_ > 0 || !ledger_->idle())
        return;
    const bool posting = std::ranges::any_of(posting_, [](const auto& entry) { return entry.second.closeOnArrival; });
    if (!posting)
        Q_EMIT withdrawn();
}

} // namespace lumaro

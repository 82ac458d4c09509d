// The ledger's file, read and written on a disk thread so that the interface thread never
// waits on the disk. The earlier run's ledger is read first; each later ledger then replaces
// the file in turn, and of the ledgers given while one is being written only the latest is
// written next.
#pragma once

#include "platform/NotificationLedger.h"

#include <QObject>

#include <filesystem>
#include <optional>

class QThreadPool;

namespace lumaro {

class NotificationLedgerFile : public QObject {
    Q_OBJECT

public:
    // The disk thread is a pool of one thread, so its work is done in the order given.
    NotificationLedgerFile(std::filesystem::path file, QThreadPool& diskThread, QObject* parent = nullptr);
    // Waits for the write under way and writes the latest ledger still waiting, so that the
    // next run reads what this one last knew.
    ~NotificationLedgerFile() override;
    NotificationLedgerFile(const NotificationLedgerFile&) = delete;
    NotificationLedgerFile& operator=(const NotificationLedgerFile&) = delete;

    [[nodiscard]] bool earlierRead() const { return earlierRead_; }
    // What the earlier run left; nothing when it left no ledger of ours.
    [[nodiscard]] const std::optional<NotificationLedger>& earlier() const { return earlier_; }

    void write(NotificationLedger ledger);
    // Every ledger given so far is on the disk, or failed to get there.
    [[nodiscard]] bool idle() const { return !writing_ && !waiting_; }

Q_SIGNALS:
    void earlierReadNow();
    void idleNow();

private:
    void startWriting(NotificationLedger ledger);

    const std::filesystem::path file_;
    QThreadPool& diskThread_;
    bool earlierRead_ = false;
    std::optional<NotificationLedger> earlier_;
    bool writing_ = false;
    std::optional<NotificationLedger> waiting_;
};

} // namespace lumaro

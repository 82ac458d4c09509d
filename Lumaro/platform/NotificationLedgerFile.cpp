#include "platform/NotificationLedgerFile.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace lumaro {

NotificationLedgerFile::NotificationLedgerFile(std::filesystem::path file, QThreadPool& diskThread, QObject* parent)
    : QObject(parent)
    , file_(std::move(file))
    , diskThread_(diskThread)
{
    auto* reading = new QFutureWatcher<std::optional<NotificationLedger>>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        earlier_ = reading->result();
        earlierRead_ = true;
        reading->deleteLater();
        Q_EMIT earlierReadNow();
    });
    // What the disk thread throws would come out of result() on the event loop: a ledger that
    // cannot be read is no ledger, one that cannot be written costs only the next start's clearing.
    reading->setFuture(QtConcurrent::run(&diskThread_, [file = file_]() -> std::optional<NotificationLedger> {
        try {
            return NotificationLedger::read(file);
        } catch (...) {
            return std::nullopt;
        }
    }));
}

NotificationLedgerFile::~NotificationLedgerFile()
{
    diskThread_.waitForDone();
    if (!waiting_)
        return;
    try {
        (void)waiting_->write(file_);
    } catch (...) {
        // Costs only the clearing at the next start.
    }
}

void NotificationLedgerFile::write(NotificationLedger ledger)
{
    if (writing_)
        waiting_ = std::move(ledger);
    else
        startWriting(std::move(ledger));
}

void NotificationLedgerFile::startWriting(NotificationLedger ledger)
{
    writing_ = true;
    auto* writing = new QFutureWatcher<bool>(this);
    connect(writing, &QFutureWatcherBase::finished, this, [this, writing] {
        writing->deleteLater();
        writing_ = false;
        if (waiting_) {
            startWriting(*std::exchange(waiting_, std::nullopt));
            return;
        }
        Q_EMIT idleNow();
    });
    writing->setFuture(QtConcurrent::run(&diskThread_, [file = file_, ledger = std::move(ledger)] {
        try {
            return ledger.write(file);
        } catch (...) {
            return false;
        }
    }));
}

} // namespace lumaro

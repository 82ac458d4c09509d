// SIGTERM, SIGINT and SIGHUP (a logout, `systemctl --user stop`, Ctrl+C, a closed terminal)
// brought to the event loop, so that the process ends the same orderly way as its quit
// command instead of dying by the signal. The handler only writes the signal's number into a
// pipe, which is all a handler may safely do; a socket notifier reads it on the main thread.
// Handlers are the process's: one of these at a time.
#pragma once

#include "platform/OwnedDescriptor.h"

#include <QObject>

class QSocketNotifier;

namespace lumaro {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe could not be made: the signals then keep their default action.
    [[nodiscard]] bool installed() const { return notifier_ != nullptr; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    OwnedDescriptor readEnd_;
    OwnedDescriptor writeEnd_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace lumaro

/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal by way of a pipe. The handler writes the
 * signal's number as one byte, and the notifier on the read end has readPending emit it from the
 * event loop, where ordinary code may run. Handlers and write end are process-wide, so a second
 * object would take them over.
 */
#include "platform/TerminationSignals.h"

#include <QPointer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <vector>

namespace lumaro {
namespace {

constexpr std::array handled {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, which can reach nothing else.
volatile sig_atomic_t writeEnd = -1;

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to quit.
    [[maybe_unused]] const auto written = ::write(writeEnd, &byte, 1);
    // The interrupted code may be about to read errno, which write can change.
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handled)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    int ends[2];
    // Non-blocking, so a full pipe cannot hang the handler and readPending's loop ends once the
    // pipe is empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd_.reset(ends[0]);
    writeEnd_.reset(ends[1]);
    writeEnd = writeEnd_.get();
    notifier_ = new QSocketNotifier(readEnd_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    // Last, so the handler never runs before the pipe is in place.
    setHandler(&onSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (!installed())
        return;
    // First, so later signals take their default action instead of writing to a closing pipe.
    setHandler(SIG_DFL);
    writeEnd = -1;
    // Before its descriptor closes.
    delete notifier_;
}

void TerminationSignals::readPending()
{
    // Drained before emitting, as a receiver may destroy the pipe; SIGINT then SIGTERM gives 2,
    // 15.
    std::vector<int> arrived;
    unsigned char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(readEnd_.get(), bytes, sizeof bytes)) > 0)
        arrived.insert(arrived.end(), bytes, bytes + count);
    // A receiver may end this object.
    const QPointer<TerminationSignals> alive(this);
    for (const int signalNumber : arrived) {
        if (!alive)
            return;
        Q_EMIT received(signalNumber);
    }
}

} // namespace lumaro

#include "responsiveness/Measurement.h"

#include "responsiveness/ProcessMemory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <exception>

namespace lumaro::bench {

namespace {

    // Long enough for the layouts and repaints an operation posted to run within the figures.
    constexpr std::chrono::milliseconds settling { 300 };

} // namespace

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    // A window closed from outside any event loop (the benchmark's own steps) is deleted
    // later, at the loop level it was closed at, which the nested loops here never return to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (done())
        return true;
    QEventLoop loop;
    bool held = false;
    std::exception_ptr failure;
    QTimer poll;
    // Nothing thrown may cross the event loop: a failed check ends the wait and is thrown here.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        try {
            held = done();
        } catch (...) {
            failure = std::current_exception();
        }
        if (held || failure)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return held || done();
}

void runFor(std::chrono::milliseconds time)
{
    runUntil([] { return false; }, time);
}

Measurement Meter::measure(int count, const Operation& operation)
{
    Measurement measured;
    measured.operation = operation.name;
    measured.count = count;
    ProcessMemory::releaseFreed();
    measured.residentBeforeKiB = ProcessMemory::residentKiB();
    ProcessMemory::resetPeak();
    monitor_.start(std::to_string(count) + ", " + operation.name);
    const auto start = std::chrono::steady_clock::now();
    std::exception_ptr failure;
    QObject scope; // the trigger never runs after this returns
    QTimer::singleShot(0, &scope, [&] {
        try {
            operation.trigger();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    measured.inTime = runUntil(
        [&] {
            if (failure)
                std::rethrow_exception(failure);
            return operation.done();
        },
        limit_);
    measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.worked = measured.inTime;
    if (!measured.inTime) {
        if (operation.rescue)
            operation.rescue();
        measured.worked = runUntil(operation.done, limit_);
    }
    runFor(settling);
    measured.stall = monitor_.stop();
    measured.peakKiB = ProcessMemory::peakResidentKiB();
    measured.residentAfterKiB = ProcessMemory::residentKiB();
    if (measured.worked && operation.confirm)
        measured.worked = operation.confirm();
    measured.check = operation.describe();
    return measured;
}

} // namespace lumaro::bench

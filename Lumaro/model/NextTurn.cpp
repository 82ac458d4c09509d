/*
 * Suspends the caller on a zero-length timer, so the event loop resumes it.
 */
#include "model/NextTurn.h"

#include <qcorotimer.h>

#include <chrono>

namespace lumaro {

QCoro::Task<> nextTurn()
{
    QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(turn);
}

} // namespace lumaro

// One turn of the event loop: what the last step changed is drawn, and the events that came
// meanwhile are handled, before the next step.
#pragma once

#include <qcorotask.h>

namespace lumaro {

QCoro::Task<> nextTurn();

} // namespace lumaro

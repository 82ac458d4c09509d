#include "appsupport/HeldThreadPool.h"

#include <QThreadPool>

namespace lumaro::testing {

HeldThreadPool::HeldThreadPool()
    : previousSize_(QThreadPool::globalInstance()->maxThreadCount())
{
    // One thread, taken by the gate: everything sent later queues behind it.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->start([this] { gate_.acquire(); });
}

HeldThreadPool::~HeldThreadPool()
{
    release();
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(previousSize_);
}

void HeldThreadPool::release()
{
    if (released_)
        return;
    released_ = true;
    gate_.release();
}

} // namespace lumaro::testing

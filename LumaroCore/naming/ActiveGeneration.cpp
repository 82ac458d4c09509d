/*
 * Guards one flag with a mutex, so that of several threads calling tryStart() at once only one
 * gets true.
 */
#include "naming/ActiveGeneration.h"

namespace lumaro {

ActiveGeneration& ActiveGeneration::shared()
{
    static ActiveGeneration instance;
    return instance;
}

bool ActiveGeneration::tryStart()
{
    std::lock_guard lock(mutex_);
    if (running_)
        return false;
    running_ = true;
    return true;
}

void ActiveGeneration::finish()
{
    // Clears the flag whoever set it, so call it only after a tryStart() that returned true.
    std::lock_guard lock(mutex_);
    running_ = false;
}

bool ActiveGeneration::running() const
{
    // Only a snapshot; use tryStart() to claim the slot.
    std::lock_guard lock(mutex_);
    return running_;
}

} // namespace lumaro

#include "extraction/ContinuationResumer.h"

namespace lumaro {

bool ContinuationResumer::resume(std::optional<ImageBox> value)
{
    {
        const std::lock_guard guard(lock_);
        if (done_)
            return false;
        done_ = true;
    }
    // Only the party that found the flag clear gets here, after leaving the lock.
    continuation_.set_value(std::move(value));
    return true;
}

std::optional<ImageBox> ContinuationResumer::wait() { return waiter_.get(); }

} // namespace lumaro

#include "platform/OwnedDescriptor.h"

#include <unistd.h>

namespace lumaro {

void OwnedDescriptor::reset(int descriptor) noexcept
{
    // Never retried on EINTR: Linux has released the descriptor by then, and a retry could
    // close one that another thread just opened.
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = descriptor;
}

} // namespace lumaro

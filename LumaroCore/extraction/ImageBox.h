// Carries a thumbnail from the thread that made it to the caller waiting for it.
#pragma once

#include "platform/Bitmap.h"

namespace lumaro {

struct ImageBox {
    Bitmap image;
};

} // namespace lumaro

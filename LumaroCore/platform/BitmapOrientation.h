// Turns and flips decoded pixels so that a picture displays upright, as its EXIF
// orientation (1 to 8) or a video track's rotation says.
#pragma once

#include "platform/Bitmap.h"

namespace lumaro {

// The EXIF orientation that a number of clockwise quarter turns amounts to.
[[nodiscard]] int orientationOfQuarterTurns(int clockwiseTurns);
// The picture as orientation says to display it; other values leave it as it is.
[[nodiscard]] Bitmap orientedBitmap(Bitmap bitmap, int orientation);

} // namespace lumaro

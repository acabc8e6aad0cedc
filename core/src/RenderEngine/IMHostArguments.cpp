/*
 * Checks and sizes pixel buffers and text heights with 64-bit sums and explicit limits.
 */
#include "IMHostArguments.h"

#include <float.h>

namespace IndoorMap {

bool IMHostArguments::pixelsCover(int64_t width, int64_t height, int64_t count) {
  // Both sides come from 32-bit values, so the product cannot overflow.
  return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX &&
         width * height <= count;
}

int64_t IMHostArguments::iconPixels(const int32_t* widths, const int32_t* heights, int32_t count,
                                    int64_t available) {
  int64_t needed = 0;
  // Stops once the total passes available, so a larger result may be partial and later sizes go
  // unchecked.
  for (int32_t i = 0; i < count && needed <= available; ++i) {
    if (widths[i] < 0 || heights[i] < 0) return -1;
    needed += static_cast<int64_t>(widths[i]) * heights[i];
  }
  return needed;
}

int32_t IMHostArguments::pixelBytes(int64_t count) {
  if (count <= 0) return 0;
  // Caps at 2147483644, the largest multiple of 4 that fits in int32_t.
  return count > INT32_MAX / 4 ? INT32_MAX / 4 * 4 : static_cast<int32_t>(count * 4);
}

// NaN fails both comparisons and infinity the second; zero passes.
bool IMHostArguments::usableTextHeight(float height) { return height >= 0.0f && height <= FLT_MAX; }

}  // namespace IndoorMap

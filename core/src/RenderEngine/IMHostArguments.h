// Checks of the sizes and counts the host hands the natives with its pixel
// arrays, shared by the binding and the fuzz target that drives the engine
// the way the binding does. Every product and sum is taken in 64 bits, so a
// size near INT_MAX cannot wrap around into a small one.
#pragma once

#include <stdint.h>

namespace IndoorMap {

class IMHostArguments {
 public:
  // An image of width x height pixels fits an array of `count` pixels.
  static bool pixelsCover(int64_t width, int64_t height, int64_t count);
  // Pixels the `count` icons of the given sizes need, one after another, or
  // -1 when a size is negative. The sum stops once it passes `available`,
  // so the result is only exact up to there.
  static int64_t iconPixels(const int32_t* widths, const int32_t* heights, int32_t count,
                            int64_t available);
  // Bytes of `count` 4-byte pixels as an int count: capped at the largest
  // multiple of 4 an int holds.
  static int32_t pixelBytes(int64_t count);
  // A row height of rendered texts: finite and not negative.
  static bool usableTextHeight(float height);
};

}  // namespace IndoorMap

// One marker image standing on a feature's position: the selected shop, a
// search result, a route start or a route end. The image is a rectangle of
// the icon atlas.
#pragma once

#include "IMVectorX.h"

namespace IndoorMap {

struct IMPopUpData {
  IMVector3X<double> position;  // anchor in render coordinates; z 1.0
  float screenX = 0.0f;         // anchor on screen (label space), refreshed every draw
  float screenY = 0.0f;
  int reserved = 0;  // keeps the record at its 56-byte layout
  int kind = 0;      // 2 selected, 4 search result, 8 route start, 16 route end
  int width = 0;     // image size in the icon atlas, pixels
  int height = 0;
  int atlasX = 0;  // image position in the icon atlas, pixels
  int atlasY = 0;
};

static_assert(sizeof(IMPopUpData) == 56, "popup records keep their 56-byte layout");

}  // namespace IndoorMap

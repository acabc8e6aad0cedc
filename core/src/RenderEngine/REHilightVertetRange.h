// The vertices of one shop in the layer's vertex array, with the style they
// were built with, so that highlighting can recolour them in place and a
// clear can restore them.
#pragma once

#include "IMStyle.h"

namespace IndoorMap {

struct REHilightVertetRange {
  IMStyle style;        // the shop's style when its floor was built
  int vertexStart = 0;  // number of the shop's first vertex
  int vertexCount = 0;  // 2n for an extruded shop (base ring, top ring), n for a flat one
};

}  // namespace IndoorMap

// The render vertex shared by tessellation and GPU upload. The buffers are
// drawn with a stride of 64 bytes and attribute offsets 4 (position),
// 16 (fill colour) and 32 (line colour), so the layout below is fixed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "GLKTypes.h"

namespace IndoorMap {

struct IMVertex {
  // The vertex's own number within its layer's vertex array; index
  // generators copy it into index arrays instead of the array position.
  uint16_t index;
  uint8_t mReserved0[2];
  // x, y, z in metres of the building frame (z up).
  _GLKVector3f position;
  // Fill colour, red, green, blue, alpha in 0..1.
  _GLKVector4f color;
  // Outline colour, red, green, blue, alpha in 0..1.
  _GLKVector4f lineColor;
  // Pads the record to the 64-byte stride; never read.
  uint8_t mReserved1[16];
};

static_assert(sizeof(IMVertex) == 64, "GPU stride is 64 bytes");
static_assert(offsetof(IMVertex, index) == 0, "vertex number at byte 0");
static_assert(offsetof(IMVertex, position) == 4, "position attribute at byte 4");
static_assert(offsetof(IMVertex, color) == 16, "fill colour attribute at byte 16");
static_assert(offsetof(IMVertex, lineColor) == 32, "line colour attribute at byte 32");
static_assert(offsetof(IMVertex, mReserved1) == 48, "reserved tail at byte 48");

}  // namespace IndoorMap

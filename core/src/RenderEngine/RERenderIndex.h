// The range of one primitive type in a layer's index array. The index array
// holds one contiguous range per type; during the counting pass mCount is the
// number of slots reserved, afterwards the number written.
#pragma once

namespace IndoorMap {

struct RERenderIndex {
  int mType = 0;   // primitive type (RERenderData::PrimitiveType)
  int mStart = 0;  // first index slot of the range
  int mCount = 0;  // slots used (or reserved while counting)
};

}  // namespace IndoorMap

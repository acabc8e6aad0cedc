// One route drawn on the current floor: the route feature's points and the
// ribbon and arrows built from them at the scale of the last rebuild.
#pragma once

#include "GLKTypes.h"
#include "IMArray.h"
#include "IMVectorX.h"

namespace IndoorMap {

class IMRouteData {
 public:
  // Two vertices per cross-section (right, left), drawn quad by quad.
  tessaryn_indoor::vector<_GLKVector3f> mRibbonVertices;
  // Four corners per direction arrow.
  tessaryn_indoor::vector<_GLKVector3f> mArrowVertices;
  int mPointCount = 0;
  // The route feature's points in render coordinates; not owned.
  const IMVector3X<double>* mPoints = nullptr;
  // Ribbon and arrows must be rebuilt before the next draw.
  bool mDirty = true;
  // Scale of the last rebuild; the ribbon's width follows the map scale.
  float mLastScale = 0.0f;
};

}  // namespace IndoorMap

// One route drawn on the current floor: the route feature's points and the
// ribbon and arrows built from them at the scale of the last update.
//
// The ribbon's shape (its caps, joins and the order of its vertices) is built
// once per change of the points. Every vertex of it moves in proportion to
// the ribbon's width, so a new map scale only moves the vertices (one
// multiply-add each) instead of building the ribbon again.
#pragma once

#include <stddef.h>

#include "GLKTypes.h"
#include "IMArray.h"
#include "IMVectorX.h"

namespace IndoorMap {

class IMRouteData {
 public:
  // Two vertices per cross-section (right, left), drawn as one strip.
  tessaryn_indoor::vector<_GLKVector3f> mRibbonVertices;
  // Texture coordinates of the ribbon vertices: across the ribbon 0 (right)
  // to 1 (left); along it alternating, the texture being one texel high.
  tessaryn_indoor::vector<float> mRibbonUV;
  // Four corners per direction arrow.
  tessaryn_indoor::vector<_GLKVector3f> mArrowVertices;
  // The arrows as two triangles each (six vertices) and their texture
  // coordinates, drawn in one call.
  tessaryn_indoor::vector<_GLKVector3f> mArrowTriangles;
  tessaryn_indoor::vector<float> mArrowUV;
  int mPointCount = 0;
  // The route feature's points in render coordinates; not owned.
  const IMVector3X<double>* mPoints = nullptr;
  // The shape must be built again before the next draw (the points changed).
  bool mDirty = true;
  // Scale of the last update; the ribbon's width follows the map scale.
  float mLastScale = 0.0f;
  // How often the shape was built: once per change of the points (or at
  // every width when it is not proportional to the width).
  int mShapeBuilds = 0;
  // GL buffers the ribbon and the arrows are drawn from (positions, then
  // texture coordinates), 0 until uploaded. A long route's client arrays
  // would otherwise be copied by the driver at every draw. Created and
  // deleted by the render data that holds this route, on the GL thread.
  unsigned mRibbonBuffer = 0;
  unsigned mArrowBuffer = 0;
  // Vertices in the two buffers as last uploaded.
  int mRibbonBufferVertices = 0;
  int mArrowBufferVertices = 0;

  // Brings ribbon and arrows to the half width and arrow spacing given,
  // building the shape first when the points changed.
  void update(float halfWidth, float arrowSpacing);
  // Bytes of client memory the route's arrays hold.
  size_t heldBytes() const;

 private:
  void buildShape();
  void placeArrows();
  void fillRibbonUV();

  // Ribbon and centre line at half width 0 and their change per unit of
  // half width.
  tessaryn_indoor::vector<_GLKVector3f> mUnitRibbon, mRibbonGrowth;
  tessaryn_indoor::vector<_GLKVector3f> mUnitCentre, mCentreGrowth;
  // False when the shape did not come out the same at two widths (rounding
  // at a degenerate join): then the ribbon is built at every width instead.
  bool mProportional = false;
};

}  // namespace IndoorMap

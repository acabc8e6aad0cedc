// The point list of a feature: a block of x, y, z positions that grows and
// shrinks with realloc, plus the polygon containment test used by hit tests.
#pragma once

#include "IMVectorX.h"

namespace IndoorMap {

class IMGeometry {
 public:
  IMGeometry();
  ~IMGeometry();
  IMGeometry(const IMGeometry&) = delete;
  IMGeometry& operator=(const IMGeometry&) = delete;

  // Resizes the block to n points, keeping existing ones (new ones are
  // unset); n <= 0 frees the block.
  void setPointsCount(int n);

  // True when p lies inside the polygon of the points (closed implicitly),
  // counted by ray crossings; z is ignored.
  bool contains(IMVector2X<double> p) const;

  // Exact sign (-1, 0, 1) of x1*y2 - y1*x2 for any finite doubles, so that
  // nearly collinear input is classified correctly; 0 for NaN or infinity.
  static int signOfDet2x2(double x1, double y1, double x2, double y2);
  // The same without the fast floating-point answer, for entries that are
  // finite and not zero: products and their errors in exact arithmetic.
  static int signOfDet2x2Exact(double x1, double y1, double x2, double y2);

  // 1 = longitude/latitude in degrees, 3 = metres relative to the building
  // offset; 0 when nobody said.
  int mCoordinateSystem;
  int mPointsCount;
  IMVector3X<double>* mPoints;  // malloc'ed block of mPointsCount points, owned
};

}  // namespace IndoorMap

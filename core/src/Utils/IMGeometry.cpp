#include "IMGeometry.h"

#include <cmath>
#include <cstdlib>

namespace IndoorMap {

IMGeometry::IMGeometry() : mCoordinateSystem(0), mPointsCount(0), mPoints(nullptr) {}

IMGeometry::~IMGeometry() { free(mPoints); }

void IMGeometry::setPointsCount(int n) {
  if (n <= 0) {
    free(mPoints);
    mPoints = nullptr;
    mPointsCount = 0;
    return;
  }
  void* grown = realloc(mPoints, sizeof(IMVector3X<double>) * static_cast<size_t>(n));
  if (grown == nullptr) {
    // Keep the old block: a geometry that cannot grow stays as it was rather
    // than losing its points.
    return;
  }
  mPoints = static_cast<IMVector3X<double>*>(grown);
  mPointsCount = n;
}

bool IMGeometry::contains(IMVector2X<double> p) const {
  if (mPointsCount < 1 || mPoints == nullptr) return false;
  int crossings = 0;
  for (int i = 0; i < mPointsCount; ++i) {
    const IMVector3X<double>& a = mPoints[i];
    const IMVector3X<double>& b = mPoints[(i + 1) % mPointsCount];
    double x1 = a.x - p.x;
    double y1 = a.y - p.y;
    double x2 = b.x - p.x;
    double y2 = b.y - p.y;
    // Half-open test on y so a vertex on the ray is counted for one edge only.
    bool straddles = (y1 > 0 && y2 <= 0) || (y2 > 0 && y1 <= 0);
    if (!straddles) continue;
    // The sign of the determinant over (y2 - y1) is the side of p on which
    // the edge meets the ray; only crossings to the right count.
    double s = signOfDet2x2(x1, y1, x2, y2) / (y2 - y1);
    if (s > 0) ++crossings;
  }
  return (crossings % 2) == 1;
}

namespace {

// Swaps the two rows of the determinant; the caller flips the sign.
inline void swapRows(double& x1, double& y1, double& x2, double& y2) {
  double t = x1;
  x1 = x2;
  x2 = t;
  t = y1;
  y1 = y2;
  y2 = t;
}

// Sign when one factor of a product is zero: the determinant reduces to the
// sign of the other product.
int signWithZeroEntry(double x1, double y1, double x2, double y2) {
  if (x1 == 0.0 || y2 == 0.0) {
    if (y1 == 0.0 || x2 == 0.0) return 0;
    // det = -y1*x2
    return ((y1 > 0) == (x2 > 0)) ? -1 : 1;
  }
  // y1 == 0 or x2 == 0: det = x1*y2
  return ((y2 > 0) == (x1 > 0)) ? 1 : -1;
}

}  // namespace

int IMGeometry::signOfDet2x2(double x1, double y1, double x2, double y2) {
  // NaN or infinite entries have no meaningful sign and would keep the
  // reduction loop below from ever terminating.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
    return 0;
  }
  if (x1 == 0.0 || y2 == 0.0 || y1 == 0.0 || x2 == 0.0) {
    return signWithZeroEntry(x1, y1, x2, y2);
  }

  int sign = 1;
  // Make both y positive and order the rows so that y1 <= y2. Negating a row
  // flips the sign; swapping the rows flips it too.
  if (0.0 < y1) {
    if (0.0 < y2) {
      if (y1 > y2) {
        sign = -sign;
        swapRows(x1, y1, x2, y2);
      }
    } else if (y1 <= -y2) {
      sign = -sign;
      x2 = -x2;
      y2 = -y2;
    } else {
      double t = x1;
      x1 = -x2;
      x2 = t;
      t = y1;
      y1 = -y2;
      y2 = t;
    }
  } else if (0.0 < y2) {
    if (-y1 <= y2) {
      sign = -sign;
      x1 = -x1;
      y1 = -y1;
    } else {
      double t = -x1;
      x1 = x2;
      x2 = t;
      t = -y1;
      y1 = y2;
      y2 = t;
    }
  } else if (y1 >= y2) {
    x1 = -x1;
    y1 = -y1;
    x2 = -x2;
    y2 = -y2;
  } else {
    sign = -sign;
    double t = -x1;
    x1 = -x2;
    x2 = t;
    t = -y1;
    y1 = -y2;
    y2 = t;
  }

  // Make the x positive as well; when the rows are then not ordered in x
  // either, the sign can be read off directly.
  if (0.0 < x1) {
    if (0.0 < x2) {
      if (x1 > x2) return sign;
    } else {
      return sign;
    }
  } else if (0.0 < x2) {
    return -sign;
  } else if (x1 >= x2) {
    sign = -sign;
    x1 = -x1;
    x2 = -x2;
  } else {
    return -sign;
  }

  // All entries are now strictly positive with x1 <= x2 and y1 <= y2.
  // Reduce one row by an integer multiple of the other (a Euclid step on the
  // lattice), which keeps the determinant, until its sign shows.
  while (true) {
    double k = std::floor(x2 / x1);
    x2 = x2 - k * x1;
    y2 = y2 - k * y1;
    if (y2 < 0.0) return -sign;
    if (y2 > y1) return sign;
    if (x1 > x2 + x2) {
      if (y1 < y2 + y2) return sign;
    } else if (y1 > y2 + y2) {
      return -sign;
    } else {
      x2 = x1 - x2;
      y2 = y1 - y2;
      sign = -sign;
    }
    if (y2 == 0.0) return (x2 == 0.0) ? 0 : -sign;
    if (x2 == 0.0) return sign;

    // Same step with the roles of the rows exchanged.
    k = std::floor(x1 / x2);
    x1 = x1 - k * x2;
    y1 = y1 - k * y2;
    if (y1 < 0.0) return sign;
    if (y1 > y2) return -sign;
    if (x2 > x1 + x1) {
      if (y2 < y1 + y1) return -sign;
    } else if (y2 > y1 + y1) {
      return sign;
    } else {
      x1 = x2 - x1;
      y1 = y2 - y1;
      sign = -sign;
    }
    if (y1 == 0.0) return (x1 == 0.0) ? 0 : sign;
    if (x1 == 0.0) return -sign;
  }
}

}  // namespace IndoorMap

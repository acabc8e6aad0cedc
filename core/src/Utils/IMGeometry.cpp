#include "IMGeometry.h"

#include <float.h>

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

int signOf(double v) { return (v > 0) - (v < 0); }

// (3 + 16 eps) eps with eps = 2^-53: how far the three roundings of
// x1*y2 - y1*x2 can move it, relative to |x1*y2| + |y1*x2|.
const double kDetErrorBound = (3.0 + 16.0 * DBL_EPSILON / 2) * (DBL_EPSILON / 2);

// a + b = sum + error exactly (round to nearest, no overflow).
inline void twoSum(double a, double b, double& sum, double& error) {
  sum = a + b;
  double bVirtual = sum - a;
  double aVirtual = sum - bVirtual;
  error = (a - aVirtual) + (b - bVirtual);
}

// a * b = product + error exactly, as long as the error does not underflow.
inline void twoProduct(double a, double b, double& product, double& error) {
  product = a * b;
  error = std::fma(a, b, -product);
}

// Exact sign of the sum of four doubles. Each term is added into an
// expansion of non-overlapping parts, smallest first; the sign of such an
// expansion is the sign of its largest non-zero part.
int signOfExactSum(const double (&terms)[4]) {
  double parts[4];
  int count = 0;
  for (double q : terms) {
    for (int i = 0; i < count; ++i) twoSum(q, parts[i], q, parts[i]);
    parts[count++] = q;
  }
  for (int i = count - 1; i >= 0; --i) {
    if (parts[i] != 0.0) return signOf(parts[i]);
  }
  return 0;
}

}  // namespace

int IMGeometry::signOfDet2x2(double x1, double y1, double x2, double y2) {
  // NaN or infinite entries have no meaningful sign.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
    return 0;
  }
  if (x1 == 0.0 || y2 == 0.0 || y1 == 0.0 || x2 == 0.0) {
    return signWithZeroEntry(x1, y1, x2, y2);
  }
  // Most inputs are far from collinear: when the rounded determinant is
  // larger than the most its three roundings can move it, its sign is
  // right. The bound must be finite (no overflow) and normal (an underflowed
  // product errs by more than its relative error).
  double p = x1 * y2, q = y1 * x2, det = p - q;
  double bound = kDetErrorBound * (fabs(p) + fabs(q));
  if (bound >= DBL_MIN && bound <= DBL_MAX && fabs(det) > bound) return signOf(det);
  return signOfDet2x2Exact(x1, y1, x2, y2);
}

// The determinant's sign does not change when a row or a column is scaled
// by a power of two, so the entries are brought near 1 first: then both
// products and their rounding errors are exact doubles (no overflow, no
// underflow) and the sign of their exact difference is read off an
// expansion sum.
int IMGeometry::signOfDet2x2Exact(double x1, double y1, double x2, double y2) {
  int ex1 = std::ilogb(x1), ey1 = std::ilogb(y1), ex2 = std::ilogb(x2), ey2 = std::ilogb(y2);
  // |x1*y2| lies in [2^a, 2^(a+2)) and |y1*x2| in [2^b, 2^(b+2)): two
  // binades apart, the larger product alone decides.
  int a = ex1 + ey2, b = ey1 + ex2;
  if (a - b >= 2) return signOf(x1) * signOf(y2);
  if (b - a >= 2) return -signOf(y1) * signOf(x2);
  // Column 1 scaled by 2^-ex1, column 2 by 2^-ey1 and row 2 by 2^(ex1-ex2):
  // x1, y1 and x2 land in [1, 2), y2 in [1/2, 4).
  double sx1 = std::scalbn(x1, -ex1);
  double sy1 = std::scalbn(y1, -ey1);
  double sx2 = std::scalbn(x2, -ex2);
  double sy2 = std::scalbn(y2, ex1 - ex2 - ey1);
  double p = 0, pError = 0, q = 0, qError = 0;
  twoProduct(sx1, sy2, p, pError);
  twoProduct(sy1, sx2, q, qError);
  const double terms[4] = {pError, -qError, p, -q};
  return signOfExactSum(terms);
}

}  // namespace IndoorMap

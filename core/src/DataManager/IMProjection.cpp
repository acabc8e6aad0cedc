/*
 * Scales longitude linearly and sends latitude through the logarithm of a tangent, which the
 * inverse undoes with an exponential and an arctangent.
 */
#include "IMProjection.h"

#include <cmath>

namespace IMData {

double IMProjection::clip(double v, double min, double max) {
  double low = v < min ? min : v;
  return low >= max ? max : low;
}

void IMProjection::longLatToMeters(double lon, double lat, double& x, double& y) {
  double clippedLat = clip(lat, -kMaxLatitude, kMaxLatitude);
  double clippedLon = clip(lon, -180.0, 180.0);
  x = clippedLon * kHalfWorld / 180.0;
  // The clipped latitude keeps the tangent's angle between about 2.5 and 87.5 degrees; at 0 the
  // logarithm would diverge.
  y = std::log(std::tan((clippedLat + 90.0) * kPi / 360.0)) / kDegree * kHalfWorld / 180.0;
}

void IMProjection::meterToLongLat(double x, double y, double& lon, double& lat) {
  lon = x / kHalfWorld * 180.0;
  double t = y / kHalfWorld * 180.0;
  // The two literals are kPi / 2 and 180 / kPi.
  lat = (2.0 * std::atan(std::exp(t * kPi / 180.0)) - 1.57079632) * 57.29577976093044;
}

}  // namespace IMData

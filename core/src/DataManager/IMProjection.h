// Spherical Mercator between longitude/latitude in degrees and metres. The
// constants are fixed (including the short value of pi) so that positions
// converted here agree with those the building-data service and earlier
// versions of the engine produced.
#pragma once

namespace IMData {

class IMProjection {
 public:
  // Half the width of the Mercator world in metres.
  static constexpr double kHalfWorld = 20037508.342789285;
  // The value of pi used throughout the projection.
  static constexpr double kPi = 3.14159264;
  // kPi / 180.
  static constexpr double kDegree = 0.017453292444444442;
  // Latitudes beyond this cannot be projected (the square world's edge).
  static constexpr double kMaxLatitude = 85.0511287798;

  // Clamps latitude and longitude to the projectable range first.
  static void longLatToMeters(double lon, double lat, double& x, double& y);
  // Inverse of longLatToMeters; no clipping.
  static void meterToLongLat(double x, double y, double& lon, double& lat);
  // max(v, min), but never above max.
  static double clip(double v, double min, double max);
};

}  // namespace IMData

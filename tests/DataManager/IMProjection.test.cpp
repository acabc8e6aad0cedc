#include "IMProjection.h"

#include <gtest/gtest.h>

#include <cmath>

using IMData::IMProjection;

namespace {

// Web Mercator on the 6378137 m sphere with the full-precision pi, written
// from the textbook formula rather than from the engine's code.
void referenceMercator(double lon, double lat, double& x, double& y) {
  const double r = 6378137.0;
  const double pi = 3.14159265358979323846;
  x = r * lon * pi / 180.0;
  y = r * std::log(std::tan(pi / 4.0 + lat * pi / 360.0));
}

}  // namespace

struct PlaceCase {
  const char* name;
  double lon, lat;
  // Values printed by a Python script from the textbook formula (full pi).
  double x, y;
};

TEST(IMProjection, AgreesWithTextbookMercator) {
  const PlaceCase places[] = {
      {"Beijing", 116.397, 39.909, 12957254.769864663, 4852727.205856528},
      {"New York harbour", -74.0445, 40.6892, -8242596.036042544, 4966606.257307652},
      {"Sydney", 151.2153, -33.8568, 16833210.196152102, -4009589.934222665},
      {"London", -0.1276, 51.5072, -14204.367025221705, 6711506.705400523},
  };
  for (const PlaceCase& p : places) {
    double x = 0, y = 0;
    IMProjection::longLatToMeters(p.lon, p.lat, x, y);
    double rx = 0, ry = 0;
    referenceMercator(p.lon, p.lat, rx, ry);
    ASSERT_NEAR(rx, p.x, 1e-6) << p.name;  // the two references agree
    ASSERT_NEAR(ry, p.y, 1e-6) << p.name;
    // x matches to the micrometre; y carries the short pi of the engine,
    // which moves it by a few centimetres at these latitudes.
    EXPECT_NEAR(x, p.x, 1e-6) << p.name;
    EXPECT_NEAR(y, p.y, 0.1) << p.name;
    EXPECT_GT(std::fabs(y - p.y), 1e-3) << p.name << ": the short pi must show";
  }
}

TEST(IMProjection, FixedPoints) {
  double x = 1, y = 1;
  IMProjection::longLatToMeters(0, 0, x, y);
  EXPECT_EQ(x, 0.0);
  // ln(tan(kPi / 4)) is not quite 0 with the short pi.
  EXPECT_NEAR(y, -0.0433387834558011, 1e-9);
  IMProjection::longLatToMeters(180, 0, x, y);
  EXPECT_EQ(x, 20037508.342789285);
  IMProjection::longLatToMeters(-180, 0, x, y);
  EXPECT_EQ(x, -20037508.342789285);
}

TEST(IMProjection, ClipsLatitudeAndLongitude) {
  double x89 = 0, y89 = 0, xMax = 0, yMax = 0;
  IMProjection::longLatToMeters(10, 89, x89, y89);
  IMProjection::longLatToMeters(10, IMProjection::kMaxLatitude, xMax, yMax);
  EXPECT_EQ(y89, yMax);
  EXPECT_EQ(x89, xMax);
  double ySouth = 0, yMin = 0, xFar = 0, unused = 0;
  IMProjection::longLatToMeters(10, -90, unused, ySouth);
  IMProjection::longLatToMeters(10, -IMProjection::kMaxLatitude, unused, yMin);
  EXPECT_EQ(ySouth, yMin);
  EXPECT_NEAR(ySouth, -yMax, 2.0);  // symmetric up to the short pi
  IMProjection::longLatToMeters(200, 0, xFar, unused);
  EXPECT_EQ(xFar, 20037508.342789285);
  // The clipped edge is close to the half world, as the square world needs.
  EXPECT_NEAR(yMax, 20037508.34, 1.0);
}

TEST(IMProjection, ClipOrder) {
  EXPECT_EQ(IMProjection::clip(5, 0, 10), 5);
  EXPECT_EQ(IMProjection::clip(-5, 0, 10), 0);
  EXPECT_EQ(IMProjection::clip(15, 0, 10), 10);
  EXPECT_EQ(IMProjection::clip(10, 0, 10), 10);
  // With min above max the upper bound wins.
  EXPECT_EQ(IMProjection::clip(5, 20, 10), 10);
}

TEST(IMProjection, RoundTripWithinRounding) {
  for (double lat = -85.0; lat <= 85.0; lat += 8.5) {
    for (double lon = -179.5; lon <= 180.0; lon += 29.75) {
      double x = 0, y = 0, lon2 = 0, lat2 = 0;
      IMProjection::longLatToMeters(lon, lat, x, y);
      IMProjection::meterToLongLat(x, y, lon2, lat2);
      EXPECT_NEAR(lon2, lon, 1e-9) << lon << "," << lat;
      EXPECT_NEAR(lat2, lat, 1e-7) << lon << "," << lat;
    }
  }
}

TEST(IMProjection, InverseAgreesWithTextbookMercator) {
  // Metres of the textbook projection back to degrees: the engine's inverse
  // uses the same short pi as its forward direction, so compare loosely.
  double lon = 0, lat = 0;
  IMProjection::meterToLongLat(12957254.769864663, 4852727.205856528, lon, lat);
  EXPECT_NEAR(lon, 116.397, 1e-6);
  EXPECT_NEAR(lat, 39.909, 1e-5);
}

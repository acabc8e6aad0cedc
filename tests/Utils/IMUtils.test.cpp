/*
 * Checks the distance, angle, scale level, text and random number helpers against fixed expected
 * values. In the table-driven suites one TEST_P body runs for each row of a case struct, and the
 * row also supplies the test's name, so a new row is a new test. Plain tests take the inputs that
 * do not fit a table, such as null text, infinities and strings changed in place. The two random
 * tests seed the C generators before their loops and check ranges rather than particular values.
 */
#include "IMUtils.h"
#include "CaseName.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace IndoorMap;

namespace {

// A string without storage returns null from c_str(), and building a std::string from null is
// undefined, so null becomes empty text. Passing the size keeps the copy independent of a
// terminator.
std::string text(const tessaryn_indoor::string& s) {
  return s.c_str() ? std::string(s.c_str(), s.size()) : std::string();
}

}  // namespace

namespace {

struct GeodesicCase {
  const char* name;
  // Latitude comes first here, while the distance functions take longitude first; the test body
  // swaps each pair.
  double lat1, lon1, lat2, lon2;
  double metres;  // reference distance on WGS-84 from an independent geodesic solver
};

}  // namespace

class IMUtilsDistance : public ::testing::TestWithParam<GeodesicCase> {};

TEST_P(IMUtilsDistance, MatchesReferenceGeodesics) {
  const GeodesicCase& c = GetParam();
  // Vincenty's inverse agrees with exact geodesics to well below a millimetre
  // away from antipodal points.
  EXPECT_NEAR(distanceBetween(c.lon1, c.lat1, c.lon2, c.lat2), c.metres, 1e-3);
  // The end points are exchanged as well, so this also checks that the distance is the same in
  // both directions.
  EXPECT_NEAR(IMDistance(c.lon2, c.lat2, c.lon1, c.lat1), c.metres, 1e-3);
}

// The equator row can be checked by hand: the WGS-84 equatorial radius of 6378137 m times pi / 180
// is 111319.4908 m. A degree of latitude there is shorter, 110574.3886 m, so mixing up the two
// coordinates shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, IMUtilsDistance,
    ::testing::Values(
        // The classic published example of the inverse formula.
        GeodesicCase{"FlindersPeakToBuninyong", -37.95103341666667, 144.42486788888889,
                     -37.65282113888889, 143.92649552777778, 54972.2711},
        GeodesicCase{"OneDegreeOfLongitudeOnTheEquator", 0, 0, 0, 1, 111319.4908},
        GeodesicCase{"OneDegreeOfLatitudeAtTheEquator", 0, 0, 1, 0, 110574.3886},
        GeodesicCase{"QuarterMeridian", 0, 0, 90, 0, 10001965.7293},
        GeodesicCase{"GreenwichToParis", 51.4778, -0.0015, 48.8566, 2.3522, 336539.7992},
        GeodesicCase{"SydneyToWellington", -33.8688, 151.2093, -41.2865, 174.7762, 2229734.4326},
        GeodesicCase{"NewYorkToSingapore", 40.64, -73.78, 1.36, 103.99, 15347512.9405},
        GeodesicCase{"EightyMetresInsideABuilding", 45, 10, 45, 10.001, 78.8468}),
    [](const ::testing::TestParamInfo<GeodesicCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and needs them
      // unique within the suite.
      return std::string(info.param.name);
    });

TEST(IMUtils, DistanceOfAPointToItselfIsZero) {
  // These pairs are longitude, latitude. Coincident points make the sine of the angular distance
  // zero, a divisor in Vincenty's inverse; a NaN from 0 / 0 would fail the exact comparison.
  const double points[][2] = {{0, 0}, {121.47, 31.23}, {-73.78, 40.64}, {179.9, -89.0}};
  for (const auto& p : points) {
    EXPECT_EQ(distanceBetween(p[0], p[1], p[0], p[1]), 0.0) << p[0] << "," << p[1];
  }
}

TEST(IMUtils, VectorDistanceIgnoresHeight) {
  // The heights differ by 43 m. Counting them would lengthen the result by about 43 * 43 / (2 *
  // 111319), or 0.008 m, which the 1 mm tolerance still catches.
  IMVector3X<double> a(0, 0, 3), b(1, 0, -40);
  EXPECT_NEAR(distanceBetween(a, b), 111319.4908, 1e-3);
}

namespace {

struct AngleCase {
  double degrees;
  // True selects the range 0 to 360, false the range -180 to 180.
  bool positive;
  double expected;
};

}  // namespace

class IMUtilsDegrees : public ::testing::TestWithParam<AngleCase> {};

TEST_P(IMUtilsDegrees, NormalisesIntoRange) {
  EXPECT_DOUBLE_EQ(IMDegreeToDegree(GetParam().degrees, GetParam().positive), GetParam().expected);
}

// Both ends of each range are kept as they are: 360 stays 360 and -180 stays -180, while -720
// becomes 0. The last row is ten million full turns plus 30 degrees and must still give 30.
INSTANTIATE_TEST_SUITE_P(Cases, IMUtilsDegrees,
                         ::testing::Values(AngleCase{540, true, 180}, AngleCase{-190, false, 170},
                                           AngleCase{360, true, 360}, AngleCase{0, true, 0},
                                           AngleCase{-90, true, 270}, AngleCase{-720, true, 0},
                                           AngleCase{180, false, 180}, AngleCase{-180, false, -180},
                                           AngleCase{190, false, -170},
                                           AngleCase{725.5, false, 5.5},
                                           AngleCase{3600000000.0 + 30, false, 30}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName(c.degrees, c.positive ? "into 0 to 360" : "into minus 180 to 180");
                         });

// Infinity minus 360 is still infinity, so reducing by repeated subtraction would never end. The
// results go through isnan because NaN compares unequal even to itself.
TEST(IMUtils, NonFiniteAnglesDoNotHang) {
  EXPECT_TRUE(std::isnan(IMDegreeToDegree(INFINITY, true)));
  EXPECT_TRUE(std::isnan(IMDegreeToDegree(-INFINITY, false)));
  EXPECT_TRUE(std::isnan(IMDegreeToDegree(NAN, false)));
}

TEST(IMUtils, RadianDegreeConversionsNormaliseAtFloatPrecision) {
  const double pi = 3.14159265358979323846;
  EXPECT_DOUBLE_EQ(IMRadianToDegree(pi), 180.0);
  EXPECT_DOUBLE_EQ(IMRadianToDegree(1.5 * pi), -90.0);
  EXPECT_DOUBLE_EQ(IMRadianToDegree(pi / 4), 45.0);
  // 270 degrees comes out as -90, so the result is negative. The expected value is rounded to
  // float too, because that rounding is far larger than the few units in the last place
  // EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(IMDegreeToRadian(270), static_cast<float>(-pi / 2));
  EXPECT_DOUBLE_EQ(IMDegreeToRadian(30), static_cast<float>(pi / 6));
  // Float precision, not double.
  EXPECT_NE(IMDegreeToRadian(30), pi / 6);
}

namespace {

struct ScaleCase {
  float unit;
  int level;
};

}  // namespace

class IMUtilsScaleLevel : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(IMUtilsScaleLevel, MapsUnitToLevel) {
  EXPECT_EQ(getScaleLevel(GetParam().unit), GetParam().level) << GetParam().unit;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IMUtilsScaleLevel,
    ::testing::Values(ScaleCase{16.0f, 16}, ScaleCase{16.5f, 12}, ScaleCase{0.1f, 19},
                      ScaleCase{10.0f, 10}, ScaleCase{25.0f, 25}, ScaleCase{26.0f, 12},
                      ScaleCase{9.0f, 13}, ScaleCase{10001.0f, 12}, ScaleCase{0.01f, 22},
                      ScaleCase{0.004f, 23}, ScaleCase{1.0f, 16}, ScaleCase{15.625f, 12},
                      ScaleCase{7.8125f, 13}, ScaleCase{7.8f, 14}, ScaleCase{0.0f, 23},
                      ScaleCase{-5.0f, 23}, ScaleCase{1.0f / 128, 22}),
    [](const auto& info) {
      const auto& c = info.param;
      return imtest::caseName("unit", c.unit);
    });

TEST(IMUtils, ToStringFormats) {
  EXPECT_EQ(text(IMToString(42)), "42");
  EXPECT_EQ(text(IMToString(-7)), "-7");
  // The whole of a long, whatever its width (64 bits here, 32 on 32-bit ARM).
  EXPECT_EQ(text(IMToString(LONG_MAX)), std::to_string(LONG_MAX));
  // LONG_MIN has no positive counterpart in a long, so a conversion that negated it first would
  // overflow.
  EXPECT_EQ(text(IMToString(LONG_MIN)), std::to_string(LONG_MIN));
  // Doubles get six decimals. Written that way 1e300 needs 301 digits, a point and six more, 308
  // characters, so the size check below sees a cut text.
  EXPECT_EQ(text(IMToString(1.5)), "1.500000");
  // Never more than 31 characters.
  EXPECT_EQ(IMToString(1e300).size(), 31u);
}

namespace {

struct LongCase {
  const char* text;
  long value;
};

}  // namespace

class IMUtilsToLong : public ::testing::TestWithParam<LongCase> {};

TEST_P(IMUtilsToLong, ReadsOnlyTextStartingWithADigit) {
  // Each text goes through both overloads, the C string and the library string, which must agree.
  EXPECT_EQ(IMToLong(GetParam().text), GetParam().value);
  tessaryn_indoor::string s(GetParam().text);
  EXPECT_EQ(IMToLong(s), GetParam().value);
}

// Reading stops at the first non-digit, so "42abc" gives 42. A leading blank or sign gives 0,
// unlike strtol, and "0012" is decimal 12, not octal 10. 1000000002 fits a 32-bit long but would
// not survive a float, whose steps are 64 at that size.
INSTANTIATE_TEST_SUITE_P(Cases, IMUtilsToLong,
                         ::testing::Values(LongCase{"-5", 0}, LongCase{"42abc", 42},
                                           LongCase{" 7", 0}, LongCase{"", 0}, LongCase{"x1", 0},
                                           LongCase{"1000000002", 1000000002L},
                                           LongCase{"0012", 12}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("text", c.text);
                         });

TEST(IMUtils, ToLongOfNullIsZero) {
  EXPECT_EQ(IMToLong(static_cast<const char*>(nullptr)), 0);
  tessaryn_indoor::string none;
  EXPECT_EQ(IMToLong(none), 0);
}

TEST(IMUtils, ToUpperChangesAsciiLettersInPlace) {
  // The z ends the hex escape; a letter from a to f in its place would be read as part of it.
  tessaryn_indoor::string s("ab\xC3\xa4z-1_q");
  tessaryn_indoor::string upper = IMToUpper(s);
  EXPECT_EQ(text(s), "AB\xC3\xa4Z-1_Q");  // UTF-8 bytes pass unchanged
  EXPECT_EQ(text(upper), text(s));
}

TEST(IMUtils, ToUpperOfEmptyTextLeavesNoStorage) {
  tessaryn_indoor::string none;
  tessaryn_indoor::string emptyCopy(none);  // storage of length 0
  tessaryn_indoor::string upper = IMToUpper(emptyCopy);
  // The argument itself loses its storage, so callers must expect a null c_str() afterwards.
  EXPECT_EQ(emptyCopy.c_str(), nullptr);
  EXPECT_EQ(upper.size(), 0u);
}

TEST(IMUtils, RandStaysInItsRanges) {
  srand(7);
  for (int i = 0; i < 2000; ++i) {
    // Equal bounds return that bound, although the upper one is otherwise excluded.
    EXPECT_EQ(IMRand(5, 5), 5);
    int r = IMRand(3, 7);
    EXPECT_TRUE(r >= 3 && r < 7) << r;
    // With 0 as the second argument the first is the upper limit, giving 0 to 9.
    int s = IMRand(10, 0);
    EXPECT_TRUE(s >= 0 && s < 10) << s;
    EXPECT_GE(IMRand(0, 0), 0);
    // The width of this range, 4000000000, is more than an int can hold, so computing it in int
    // would overflow.
    int far = IMRand(-2000000000, 2000000000);
    EXPECT_TRUE(far >= -2000000000 && far < 2000000000) << far;
  }
}

TEST(IMUtils, RandfStaysInItsHalfOpenRanges) {
  srand48(11);
  // The next float after 1, so 1.0f is the only float in the half-open range between them.
  const float narrowTop = std::nextafter(1.0f, 2.0f);
  for (int i = 0; i < 2000; ++i) {
    float unit = IMRandf(0, 0);
    EXPECT_TRUE(unit >= 0.0f && unit < 1.0f) << unit;
    float upTo = IMRandf(4, 0);
    EXPECT_TRUE(upTo >= 0.0f && upTo < 4.0f) << upTo;
    // Equal bounds give a range one wide, here 2 up to 3, unlike IMRand, which returns the bound.
    float same = IMRandf(2, 2);
    EXPECT_TRUE(same >= 2.0f && same < 3.0f) << same;
    float range = IMRandf(-1, 1);
    EXPECT_TRUE(range >= -1.0f && range < 1.0f) << range;
    // Half of these round to the upper bound in float unless it is excluded.
    EXPECT_EQ(IMRandf(1.0f, narrowTop), 1.0f);
  }
}

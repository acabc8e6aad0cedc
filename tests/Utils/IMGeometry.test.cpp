#include "IMGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using IndoorMap::IMGeometry;
using IndoorMap::IMVector2X;
using IndoorMap::IMVector3X;

namespace {

// The exact product of two 64-bit integers as a sign and a 128-bit magnitude
// (high and low words), without __int128, which 32-bit targets lack.
struct Wide {
  int sign;
  uint64_t high, low;
};

Wide exactProduct(int64_t a, int64_t b) {
  const int sign = (a == 0 || b == 0) ? 0 : ((a < 0) != (b < 0) ? -1 : 1);
  const uint64_t ua = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
  const uint64_t ub = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
  const uint64_t aLo = ua & 0xffffffffu, aHi = ua >> 32, bLo = ub & 0xffffffffu, bHi = ub >> 32;
  const uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  const uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
  return {sign, hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xffffffffu)};
}

// Sign of p - q for two exact products.
int compareProducts(const Wide& p, const Wide& q) {
  if (p.sign != q.sign) return p.sign > q.sign ? 1 : -1;
  if (p.high == q.high && p.low == q.low) return 0;
  const bool pLarger = p.high != q.high ? p.high > q.high : p.low > q.low;
  return (pLarger ? 1 : -1) * (p.sign < 0 ? -1 : 1);
}

int exactSign(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return compareProducts(exactProduct(x1, y2), exactProduct(y1, x2));
}

void setRing(IMGeometry& g, const std::vector<IMVector2X<double>>& ring) {
  g.setPointsCount(static_cast<int>(ring.size()));
  for (size_t i = 0; i < ring.size(); ++i)
    g.mPoints[i] = IMVector3X<double>(ring[i].x, ring[i].y, 0);
}

}  // namespace

struct DetCase {
  double x1, y1, x2, y2;
  int sign;
};

TEST(IMGeometrySignOfDet2x2, TableOfCases) {
  const double big = 9007199254740992.0;  // 2^53: neighbours differ by 2
  const DetCase cases[] = {
      {1, 0, 0, 1, 1},
      {0, 1, 1, 0, -1},
      {0, 0, 3, 4, 0},
      {2, 4, 1, 2, 0},          // collinear
      {-2, -4, 1, 2, 0},        // collinear, opposite directions
      {0.1, 0.3, 0.2, 0.6, 0},  // 0.2 and 0.6 are exactly twice 0.1 and 0.3
      {3, 0, -5, 2, 1},         // y1 zero: sign of x1*y2
      {3, 0, -5, -2, -1},
      {0, 7, -1, 9, 1},  // x1 zero: sign of -y1*x2
      {0, -7, -1, 9, -1},
      {-3, 5, 4, -2, -1},  // mixed signs in every row
      {-3, -5, -4, -2, -1},
      {1e308, 1e308, -1e308, 1e308, 1},  // products overflow
      {big, big - 2, big + 2, big, 1},   // both products round to the same double
      {big - 2, big, big, big + 2, -1},
  };
  for (const DetCase& c : cases) {
    EXPECT_EQ(IMGeometry::signOfDet2x2(c.x1, c.y1, c.x2, c.y2), c.sign)
        << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2;
    // Swapping the rows flips the sign.
    EXPECT_EQ(IMGeometry::signOfDet2x2(c.x2, c.y2, c.x1, c.y1), -c.sign);
  }
}

TEST(IMGeometrySignOfDet2x2, MatchesExactIntegerArithmetic) {
  // Large integers near 2^52 with the second row close to a multiple of the
  // first, scaled by powers of two into fractional values.
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<int64_t> base(-(int64_t(1) << 52), int64_t(1) << 52);
  std::uniform_int_distribution<int64_t> jitter(-3, 3);
  for (int i = 0; i < 20000; ++i) {
    int64_t x1 = base(rng), y1 = base(rng);
    int64_t m = (i % 3) + 1;
    int64_t x2 = x1 * m / 2 + jitter(rng), y2 = y1 * m / 2 + jitter(rng);
    if (i % 5 == 0) {
      x2 = base(rng);
      y2 = base(rng);
    }
    double s = std::ldexp(1.0, (i % 7) - 60);
    ASSERT_EQ(IMGeometry::signOfDet2x2(x1 * s, y1 * s, x2 * s, y2 * s), exactSign(x1, y1, x2, y2))
        << x1 << " " << y1 << " " << x2 << " " << y2;
  }
}

TEST(IMGeometrySignOfDet2x2, ConsecutiveFibonacciRowsHaveUnitDeterminant) {
  // F(n)F(n+2) - F(n+1)^2 = +-1: the products are ~2^104 and plain double
  // arithmetic cannot see a difference of one.
  std::vector<int64_t> f = {1, 1};
  while (f.back() < (int64_t(1) << 52)) f.push_back(f[f.size() - 1] + f[f.size() - 2]);
  int naiveWrong = 0;
  for (size_t n = 0; n + 2 < f.size(); ++n) {
    double x1 = f[n], y1 = f[n + 1], x2 = f[n + 1], y2 = f[n + 2];
    int expected = exactSign(f[n], f[n + 1], f[n + 1], f[n + 2]);
    ASSERT_NE(expected, 0);
    EXPECT_EQ(IMGeometry::signOfDet2x2(x1, y1, x2, y2), expected) << "n=" << n;
    double naive = x1 * y2 - y1 * x2;
    if ((naive > 0) - (naive < 0) != expected) ++naiveWrong;
  }
  EXPECT_GT(naiveWrong, 0);  // the inputs really are beyond plain arithmetic
}

// Nearly collinear rows of full-precision fractions, each entry with its own
// exponent between 1/8 and 8 (the second row is the first times a factor,
// rounded and then moved up to three units in the last place). Every entry is a
// whole multiple of 2^-55 below 2^58, so the determinant is exact in 128-bit
// integers scaled by 2^110.
TEST(IMGeometrySignOfDet2x2, MatchesExactArithmeticOnNearlyCollinearFractions) {
  std::mt19937_64 rng(20261221);
  std::uniform_real_distribution<double> entry(-8.0, 8.0), factor(0.125, 8.0);
  std::uniform_int_distribution<int> ulps(-3, 3);
  auto nudge = [&](double v) {
    int n = ulps(rng);
    for (; n > 0; --n) v = std::nextafter(v, INFINITY);
    for (; n < 0; ++n) v = std::nextafter(v, -INFINITY);
    return v;
  };
  auto inWindow = [](double v) { return std::fabs(v) >= 0.125 && std::fabs(v) < 8.0; };
  auto scaled = [](double v) { return static_cast<int64_t>(std::ldexp(v, 55)); };
  int checked = 0, collinear = 0, naiveWrong = 0;
  while (checked < 100000) {
    double x1 = entry(rng), y1 = entry(rng), t = factor(rng);
    // A power of two keeps the scaled row exact: collinear unless nudged.
    if (checked % 4 == 0) t = std::ldexp(1.0, static_cast<int>(rng() % 5) - 2);
    double x2 = nudge(x1 * t), y2 = nudge(y1 * t);
    if (!inWindow(x1) || !inWindow(y1) || !inWindow(x2) || !inWindow(y2)) continue;
    ++checked;
    int expected = exactSign(scaled(x1), scaled(y1), scaled(x2), scaled(y2));
    collinear += expected == 0;
    ASSERT_EQ(IMGeometry::signOfDet2x2(x1, y1, x2, y2), expected)
        << std::hexfloat << x1 << " " << y1 << " " << x2 << " " << y2;
    // The exact path alone, on these rows and on rows far from collinear,
    // where the fast answer would otherwise decide.
    ASSERT_EQ(IMGeometry::signOfDet2x2Exact(x1, y1, x2, y2), expected)
        << std::hexfloat << x1 << " " << y1 << " " << x2 << " " << y2;
    ASSERT_EQ(IMGeometry::signOfDet2x2Exact(x1, y1, -y2, x2),
              exactSign(scaled(x1), scaled(y1), scaled(-y2), scaled(x2)))
        << "rows far from collinear";
    // The same rows scaled so far up or down that the products overflow or
    // their rounding errors underflow (the scaling itself is exact).
    for (int e : {515, -515}) {
      ASSERT_EQ(IMGeometry::signOfDet2x2(std::ldexp(x1, e), std::ldexp(y1, e), std::ldexp(x2, e),
                                         std::ldexp(y2, e)),
                expected)
          << "scaled by 2^" << e << std::hexfloat << " " << x1 << " " << y1 << " " << x2 << " "
          << y2;
    }
    double naive = x1 * y2 - y1 * x2;
    naiveWrong += (naive > 0) - (naive < 0) != expected;
  }
  // The cases really are beyond plain arithmetic, and some are exactly
  // collinear.
  EXPECT_GT(naiveWrong, 1000);
  EXPECT_GT(collinear, 0);
}

TEST(IMGeometrySignOfDet2x2, NonFiniteInputGivesZero) {
  EXPECT_EQ(IMGeometry::signOfDet2x2(NAN, 1, 2, 3), 0);
  EXPECT_EQ(IMGeometry::signOfDet2x2(1, 2, INFINITY, 3), 0);
}

TEST(IMGeometry, SetPointsCountResizesAndFrees) {
  IMGeometry g;
  EXPECT_EQ(g.mPointsCount, 0);
  EXPECT_EQ(g.mPoints, nullptr);
  EXPECT_EQ(g.mCoordinateSystem, 0);
  g.setPointsCount(5);
  for (int i = 0; i < 5; ++i) g.mPoints[i] = IMVector3X<double>(i, i * 2, 0);
  g.setPointsCount(7);
  ASSERT_EQ(g.mPointsCount, 7);
  EXPECT_EQ(g.mPoints[4].y, 8.0);  // kept across the resize
  g.setPointsCount(0);
  EXPECT_EQ(g.mPointsCount, 0);
  EXPECT_EQ(g.mPoints, nullptr);
  g.setPointsCount(3);
  EXPECT_EQ(g.mPointsCount, 3);
  EXPECT_NE(g.mPoints, nullptr);
  g.setPointsCount(-1);
  EXPECT_EQ(g.mPointsCount, 0);
  EXPECT_EQ(g.mPoints, nullptr);
}

struct ContainsCase {
  const char* what;
  double x, y;
  bool inside;
};

class IMGeometryContains : public ::testing::Test {
 protected:
  // A U shape: the notch (1..2, 1..3) is cut out from the top.
  //  (0,3)  (1,3)    (2,3) (3,3)
  //         (1,1)----(2,1)
  //  (0,0)----------------(3,0)
  const std::vector<IMVector2X<double>> mU = {{0, 0}, {3, 0}, {3, 3}, {2, 3},
                                              {2, 1}, {1, 1}, {1, 3}, {0, 3}};
};

TEST_F(IMGeometryContains, ConcaveRingTable) {
  const ContainsCase cases[] = {
      {"left arm", 0.5, 2.0, true},
      {"right arm", 2.5, 2.5, true},
      {"base", 1.5, 0.5, true},
      {"inside the notch", 1.5, 2.0, false},
      {"notch mouth at the top edge level", 1.5, 3.0, false},
      {"left of the ring", -0.5, 1.0, false},
      {"right of the ring", 3.5, 1.0, false},
      {"above", 0.5, 3.5, false},
      {"below", 1.5, -0.1, false},
      {"ray through the notch floor vertex height", 0.5, 1.0, true},
      {"ray through the two top vertices of an arm", 0.5, 3.0, false},
      {"on the bottom edge", 1.5, 0.0, true},   // lower edges count as inside
      {"on the right edge", 3.0, 1.5, false},   // right edges count as outside
      {"on the left edge", 0.0, 1.5, true},     // left edges count as inside
      {"on the notch floor", 1.5, 1.0, false},  // the notch floor is an upper edge
  };
  IMGeometry g;
  setRing(g, mU);
  for (const ContainsCase& c : cases) {
    EXPECT_EQ(g.contains(IMVector2X<double>(c.x, c.y)), c.inside) << c.what;
  }
  // The same ring listed clockwise gives the same answers.
  std::vector<IMVector2X<double>> reversed(mU.rbegin(), mU.rend());
  setRing(g, reversed);
  for (const ContainsCase& c : cases) {
    EXPECT_EQ(g.contains(IMVector2X<double>(c.x, c.y)), c.inside) << c.what << " (clockwise)";
  }
}

TEST_F(IMGeometryContains, UnitSquareBothOrientations) {
  IMGeometry g;
  for (bool clockwise : {false, true}) {
    std::vector<IMVector2X<double>> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (clockwise) square = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    setRing(g, square);
    EXPECT_TRUE(g.contains(IMVector2X<double>(0.5, 0.5)));
    EXPECT_FALSE(g.contains(IMVector2X<double>(1.5, 0.5)));
    EXPECT_FALSE(g.contains(IMVector2X<double>(0.5, -0.1)));
  }
}

TEST_F(IMGeometryContains, DegenerateRingsAreNeverInside) {
  IMGeometry g;
  EXPECT_FALSE(g.contains(IMVector2X<double>(0, 0)));
  setRing(g, {{0, 0}});
  EXPECT_FALSE(g.contains(IMVector2X<double>(0, 0)));
  setRing(g, {{0, -1}, {0, 1}});
  EXPECT_FALSE(g.contains(IMVector2X<double>(-0.5, 0)));
  EXPECT_FALSE(g.contains(IMVector2X<double>(0, 0)));
}

TEST_F(IMGeometryContains, ThinTriangleNearItsLongEdge) {
  // A sliver one metre wide at its base and 1e15 long: probes one unit to
  // either side of the long lower edge, and one exactly on it.
  IMGeometry g;
  const double a = 1e15;
  setRing(g, {{0, 0}, {a, 1}, {0, 2}});
  // On the line y = x / a the probe (a/2, 0.5) is exactly on the lower edge.
  EXPECT_TRUE(g.contains(IMVector2X<double>(a / 2 - 1, 0.5)));
  EXPECT_FALSE(g.contains(IMVector2X<double>(a / 2 + 1, 0.5)));
  EXPECT_FALSE(g.contains(IMVector2X<double>(a / 2, 0.5)));
}

// Route ribbons and arrows: cross-sections keep the ribbon's width, caps and
// joins are round where they should be, thinning and straightening drop the
// right points, arrows are spaced evenly along the centre line, and the open
// cases (reversal, a line that thins to one point, zero width or scale) stay
// finite and close to the line.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "IndoorLog.h"
#include "LogCapture.h"
#include "REUtils.h"

using IndoorMap::IMVector3X;
using IndoorMap::REUtils;

namespace {

typedef tessaryn_indoor::vector<_GLKVector3f> Points;
typedef std::vector<IMVector3X<double>> Line;

// The strip holds right and left points in turn, so cross-section i sits at indices 2i and 2i + 1.
// The tests below count in these pairs, and a change of the strip's vertex order has to be
// followed here first.
struct Ribbon {
  Points strip;
  Points centre;
  size_t pairs() const { return strip.size() / 2; }
  const _GLKVector3f& right(size_t i) const { return strip[2 * i]; }
  const _GLKVector3f& left(size_t i) const { return strip[2 * i + 1]; }
};

// The float w is the half width: the strip runs from w on the right of the line to w on its left,
// 2 * w across. The strip comes back through the reference argument and the centre line as the
// return value, so both belong to the same call.
Ribbon route(const Line& line, float w) {
  Ribbon r;
  r.centre = REUtils::trianglizeLine(line.data(), static_cast<int>(line.size()), r.strip, w);
  return r;
}

// Compares in the plane alone; z is left out and has to be checked separately where it matters.
// The cast makes the subtraction run in double, so the small tolerances are not blurred by another
// float rounding.
double dist(const _GLKVector3f& a, const _GLKVector3f& b) {
  return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

_GLKVector3f pt(float x, float y) { return _GLKVector3f{{x, y, 0}}; }

// Distance from p to the polyline in the plane.
double distToLine(const _GLKVector3f& p, const Line& line) {
  // An empty line leaves this at infinity, so a distance check against it fails instead of passing
  // by accident.
  double best = INFINITY;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    double ax = line[i].x, ay = line[i].y, bx = line[i + 1].x, by = line[i + 1].y;
    double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    // The projection of p onto the segment as a fraction of its length. A repeated point gives l2
    // = 0, and t = 0 then measures to that point instead of dividing by zero. The clamp that
    // follows keeps the foot between the two ends.
    double t = l2 > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / l2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    best = std::min(best, std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy)));
  }
  // With a single point the loop has no segment to visit, so the distance to the point itself is
  // taken.
  if (line.size() == 1) best = std::hypot(p.x - line[0].x, p.y - line[0].y);
  return best;
}

// A fatal assertion in a helper leaves the helper, not the test that called it: the first bad
// point is reported and the caller carries on. The helper must return void for ASSERT_TRUE to
// compile.
void expectFinite(const Points& pts) {
  for (unsigned i = 0; i < pts.size(); ++i) {
    ASSERT_TRUE(std::isfinite(pts[i].x) && std::isfinite(pts[i].y) && std::isfinite(pts[i].z))
        << "point " << i;
  }
}

// Positions may differ by 1e-5 in the plane to absorb rounding, while z has to match exactly.
// Order matters too: the same outline started at another point counts as different.
bool samePoints(const Points& a, const Points& b) {
  if (a.size() != b.size()) return false;
  for (unsigned i = 0; i < a.size(); ++i) {
    if (dist(a[i], b[i]) > 1e-5 || a[i].z != b[i].z) return false;
  }
  return true;
}

// Twelve pairs make up the 24 points: 0 to 4 are the start cap, 5 and 6 the two full
// cross-sections, 7 to 11 the end cap. Pair 0 has both its points on the tip at (-1.5, 0), which
// closes the strip to a point.
TEST(REUtilsRibbon, StraightRouteHasRoundCapsAndFullWidthCrossSections) {
  const float w = 1.5f;
  Ribbon r = route({{0, 0, 0}, {10, 0, 0}}, w);
  // 5 cap pairs from the tip outwards, the two cross-sections, 5 cap pairs
  // narrowing to the far tip.
  ASSERT_EQ(r.strip.size(), 24u);
  ASSERT_EQ(r.centre.size(), 2u);
  EXPECT_NEAR(dist(r.right(0), pt(-w, 0)), 0, 1e-5);
  EXPECT_NEAR(dist(r.left(0), pt(-w, 0)), 0, 1e-5);
  EXPECT_NEAR(dist(r.right(5), pt(0, -w)), 0, 1e-5);
  EXPECT_NEAR(dist(r.left(5), pt(0, w)), 0, 1e-5);
  EXPECT_NEAR(dist(r.right(6), pt(10, -w)), 0, 1e-5);
  EXPECT_NEAR(dist(r.left(6), pt(10, w)), 0, 1e-5);
  EXPECT_NEAR(dist(r.right(11), pt(10 + w, 0)), 0, 1e-5);
  for (size_t i = 0; i < r.pairs(); ++i) {
    // Pairs 0 to 5 belong to the start and 6 to 11 to the end. Their points lie at distance w from
    // that end of the line, the cross-sections included, so a cap flows into the straight part
    // without a step.
    const _GLKVector3f& end = i < 6 ? r.centre[0] : r.centre[1];
    EXPECT_NEAR(dist(r.left(i), end), w, 1e-5) << "cap pair " << i;
    EXPECT_NEAR(dist(r.right(i), end), w, 1e-5) << "cap pair " << i;
  }
  // From the start cross-section on, right and left stay on their sides.
  for (size_t i = 5; i < r.pairs(); ++i) {
    EXPECT_LE(r.right(i).y, 1e-5) << i;
    EXPECT_GE(r.left(i).y, -1e-5) << i;
  }
  // The caps widen monotonically to the cross-sections and narrow after.
  for (size_t i = 0; i + 1 < 6; ++i) {
    // Walks both caps at once: i = 0 compares pair 0 with 1 and pair 11 with 10, i = 4 compares
    // pair 4 with 5 and pair 7 with 6. The added tolerance lets two equal widths pass.
    EXPECT_LT(dist(r.left(i), r.right(i)), dist(r.left(i + 1), r.right(i + 1)) + 1e-5);
    EXPECT_LT(dist(r.left(11 - i), r.right(11 - i)), dist(r.left(10 - i), r.right(10 - i)) + 1e-5);
  }
}

TEST(REUtilsRibbon, RightAngleLeftTurnMitresInsideAndRoundsOutside) {
  const float w = 1;
  Ribbon r = route({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, w);
  // Start cap and cross-section (6), join (inner-outer pair, 5 arc points,
  // inner-outer pair), end cross-section and cap (6).
  ASSERT_EQ(r.pairs(), 19u);
  const _GLKVector3f corner = pt(10, 0);
  // The inner point is w away from both legs, here (9, 1), and so w * sqrt(2) from the corner. The
  // join's seven pairs share it as their left point, while their right points turn around it at
  // radius 2 * w from (9, -1) to (11, 1).
  const _GLKVector3f inner = r.left(6);
  EXPECT_NEAR(dist(inner, corner), w * std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(dist(inner, pt(9, 1)), 0, 1e-5);
  for (size_t i = 6; i <= 12; ++i) {
    EXPECT_NEAR(dist(r.left(i), inner), 0, 1e-6) << i;
    EXPECT_NEAR(dist(r.right(i), inner), 2 * w, 1e-5) << i;
  }
  EXPECT_NEAR(dist(r.right(6), pt(9, -1)), 0, 1e-5);
  EXPECT_NEAR(dist(r.right(12), pt(11, 1)), 0, 1e-5);
  // The arc sweeps the outside of the corner.
  for (size_t i = 7; i <= 11; ++i) {
    EXPECT_GE(r.right(i).x, 9 - 1e-5) << i;
    EXPECT_LE(r.right(i).y, 1 + 1e-5) << i;
  }
  // The centre line skips the corner through the feet of the inner point.
  ASSERT_EQ(r.centre.size(), 4u);
  // Dropping perpendiculars from (9, 1) onto the two legs gives (9, 0) and (10, 1). The centre
  // line thus depends on the width: a wider ribbon cuts the corner further out.
  EXPECT_NEAR(dist(r.centre[1], pt(9, 0)), 0, 1e-5);
  EXPECT_NEAR(dist(r.centre[2], pt(10, 1)), 0, 1e-5);
}

// The first corner turns left and the other three turn right, so the join is tried with its inner
// point on either side of the strip.
TEST(REUtilsRibbon, JoinPairsKeepTheFullWidth) {
  const float w = 0.8f;
  Line zigzag = {{0, 0, 0}, {12, 0, 0}, {18, 9, 0}, {30, 4, 0}, {31, -10, 0}, {20, -14, 0}};
  Ribbon r = route(zigzag, w);
  expectFinite(r.strip);
  // A straight route has 12 pairs; more than that shows that the corners added joins, so the loop
  // below has join pairs to look at.
  ASSERT_GT(r.pairs(), 12u);
  // Between the caps every pair spans exactly the ribbon width.
  for (size_t i = 5; i + 5 < r.pairs(); ++i) {
    // Starts at the first cross-section, pair 5, and stops before the last five pairs, which form
    // the end cap. Writing i + 5 < pairs avoids a subtraction that could wrap around in size_t.
    EXPECT_NEAR(dist(r.left(i), r.right(i)), 2 * w, 1e-4) << "pair " << i;
  }
  for (size_t i = 0; i < r.pairs(); ++i) {
    EXPECT_LE(dist(r.left(i), r.right(i)), 2 * w + 1e-4) << "pair " << i;
  }
}

struct SameRibbonCase {
  // Becomes the last part of the test's name, so it has to be unique within its table and made of
  // letters, digits or underscores.
  const char* name;
  Line line;
  Line simplified;
};

// The first two cases drop a point less than 1 from its neighbour, but at the end of the line the
// later point wins: 10 gives way to 10.5, so the route still ends at its true goal. In the cluster
// case the two extra points lie about 0.36 and 0.41 from the corner (10, 0), which stays where it
// is.
const SameRibbonCase kSameRibbon[] = {
    {"CloseInnerPointIsSkipped", {{0, 0, 0}, {0.5, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {10, 0, 0}}},
    {"CloseLastPointReplacesLastKept",
     {{0, 0, 0}, {10, 0, 0}, {10.5, 0, 0}},
     {{0, 0, 0}, {10.5, 0, 0}}},
    {"CollinearPointIsDropped", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {10, 0, 0}}},
    {"ManyCollinearPoints",
     {{0, 0, 0}, {2, 2, 0}, {4, 4, 0}, {6, 6, 0}, {8, 8, 0}},
     {{0, 0, 0}, {8, 8, 0}}},
    {"ClusterAtAnInnerCorner",
     {{0, 0, 0}, {10, 0, 0}, {10.3, 0.2, 0}, {10.1, 0.4, 0}, {10, 10, 0}},
     {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}},
};

class RouteThinning : public ::testing::TestWithParam<SameRibbonCase> {};

// Compares two results of the same function, so it shows that the extra points have no effect; the
// shape itself is checked by the tests above.
TEST_P(RouteThinning, GivesTheRibbonOfTheSimplifiedLine) {
  const SameRibbonCase& c = GetParam();
  Ribbon a = route(c.line, 1);
  Ribbon b = route(c.simplified, 1);
  EXPECT_TRUE(samePoints(a.strip, b.strip));
  EXPECT_TRUE(samePoints(a.centre, b.centre));
}

INSTANTIATE_TEST_SUITE_P(REUtils, RouteThinning, ::testing::ValuesIn(kSameRibbon),
                         [](const ::testing::TestParamInfo<SameRibbonCase>& info) {
                           // Names the tests by case instead of by number, for example
                           // REUtils/RouteThinning.GivesTheRibbonOfTheSimplifiedLine/CollinearPointIsDropped.
                           return std::string(info.param.name);
                         });

// The second call gets a strip that is already full. 24 points instead of 48 show that the output
// is cleared first, not appended to.
TEST(REUtilsRibbon, TrianglizeLineReplacesTheRibbon) {
  Line line = {{0, 0, 0}, {10, 0, 0}};
  Points strip;
  REUtils::trianglizeLine(line.data(), 2, strip, 1);
  REUtils::trianglizeLine(line.data(), 2, strip, 1);
  EXPECT_EQ(strip.size(), 24u);
}

// ---- Arrows -------------------------------------------------------------------

struct ArrowRoute {
  Points ribbon, arrows;
};

ArrowRoute arrowsOf(const Line& line, float width, float scale) {
  ArrowRoute r;
  REUtils::triangleRouteData(line.data(), static_cast<int>(line.size()), r.ribbon, r.arrows, width,
                             scale);
  return r;
}

// The mean of the four corners of quad q, which start at index 4 * q. It does not depend on the
// order of the corners.
_GLKVector3f quadCentre(const Points& a, unsigned q) {
  _GLKVector3f c = {{0, 0, 0}};
  for (unsigned k = 0; k < 4; ++k) {
    c.x += a[4 * q + k].x / 4;
    c.y += a[4 * q + k].y / 4;
    c.z += a[4 * q + k].z / 4;
  }
  return c;
}

// The spacing is 40 * scale = 40, so a route of 100 has arrows at 40 and 80 while the next, at
// 120, is past the end: 2 quads of 4 points. The height is the route's 0.2 plus 0.001, which lifts
// the arrows off the ribbon.
TEST(REUtilsRibbon, ArrowsEveryFortyScaleUnitsOnAStraightRoute) {
  ArrowRoute r = arrowsOf({{0, 0, 0.2}, {100, 0, 0.2}}, 2, 1);
  ASSERT_EQ(r.arrows.size(), 8u);
  EXPECT_NEAR(dist(quadCentre(r.arrows, 0), pt(40, 0)), 0, 1e-4);
  EXPECT_NEAR(dist(quadCentre(r.arrows, 1), pt(80, 0)), 0, 1e-4);
  // A square quad of side w (= width * scale), just above the route.
  for (unsigned q = 0; q < 2; ++q) {
    const _GLKVector3f* c = &r.arrows[4 * q];
    // Corners 0 and 1 span the tail, 0 and 2 run along the route and 0 and 3 are the diagonal, 2 *
    // sqrt(2). Checking the three together rules out a skewed quad.
    EXPECT_NEAR(dist(c[0], c[1]), 2, 1e-4);
    EXPECT_NEAR(dist(c[0], c[2]), 2, 1e-4);
    EXPECT_NEAR(dist(c[0], c[3]), 2 * std::sqrt(2.0), 1e-4);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(c[k].z, 0.201f);
  }
  // Strip order: tail corners first, then head corners, each pair across.
  EXPECT_LT(r.arrows[0].x, r.arrows[2].x);
  EXPECT_LT(r.arrows[0].y, r.arrows[1].y);
}

// Scale 0.5 halves both measures: the spacing becomes 20 and the side 1 * 0.5 = 0.5. The last
// arrow gets a wider tolerance than the first because it lies further along the route.
TEST(REUtilsRibbon, ScaleStretchesArrowSpacingAndSize) {
  ArrowRoute r = arrowsOf({{0, 0, 0}, {90, 0, 0}}, 1, 0.5f);
  ASSERT_EQ(r.arrows.size(), 4u * 4);  // at 20, 40, 60 and 80 m
  EXPECT_NEAR(quadCentre(r.arrows, 0).x, 20, 1e-4);
  EXPECT_NEAR(quadCentre(r.arrows, 3).x, 80, 1e-3);
  EXPECT_NEAR(dist(r.arrows[0], r.arrows[1]), 0.5, 1e-5);
}

// Arc length of the projection of p onto the centre line.
double alongCentre(const Points& c, const _GLKVector3f& p) {
  // best is the smallest distance so far, at the arc length that belongs to it, and run the length
  // of the segments already passed. On a tie the earlier segment is kept.
  double best = INFINITY, at = 0, run = 0;
  for (unsigned i = 0; i + 1 < c.size(); ++i) {
    double dx = c[i + 1].x - c[i].x, dy = c[i + 1].y - c[i].y, len = std::hypot(dx, dy);
    double t = len > 0 ? ((p.x - c[i].x) * dx + (p.y - c[i].y) * dy) / (len * len) : 0;
    t = std::max(0.0, std::min(1.0, t));
    double d = std::hypot(p.x - (c[i].x + t * dx), p.y - (c[i].y + t * dy));
    if (d < best) {
      best = d;
      at = run + t * len;
    }
    run += len;
  }
  return at;
}

TEST(REUtilsRibbon, ArrowSpacingIsCarriedAcrossCentreLineSegments) {
  Line line = {{0, 0, 0}, {25, 0, 0}, {25, 30, 0}, {60, 30, 0}, {60, -20, 0}};
  const float scale = 0.7f;
  ArrowRoute r = arrowsOf(line, 1, scale);
  Points strip;
  // The centre line is rebuilt with width * scale = 1 * 0.7 as the half width, since its corner
  // cuts move with the width. Another value here would shift the arc lengths that the arrows are
  // measured against.
  Points centre = REUtils::trianglizeLine(line.data(), 5, strip, scale);
  ASSERT_GE(r.arrows.size(), 4u * 3);
  ASSERT_EQ(r.arrows.size() % 4, 0u);
  // The spacing is 28, and starting previous at 0 makes the first arrow obey the same rule as the
  // rest. The first leg is only 25 long, so that arrow already lies on the second leg: a count
  // restarted at each corner would put it elsewhere.
  double spacing = 40 * scale, previous = 0;
  for (unsigned q = 0; q < r.arrows.size() / 4; ++q) {
    double s = alongCentre(centre, quadCentre(r.arrows, q));
    EXPECT_NEAR(s - previous, spacing, 1e-3) << "arrow " << q;
    previous = s;
  }
  double total = 0;
  for (unsigned i = 0; i + 1 < centre.size(); ++i) total += dist(centre[i], centre[i + 1]);
  // What is left behind the last arrow must be shorter than one spacing, otherwise an arrow is
  // missing at the end.
  EXPECT_LT(total - previous, spacing);
}

// 39 falls just short of the first arrow at 40. The second half passes a single input point and an
// arrow list that already holds one, to show that the early exit also clears old output.
TEST(REUtilsRibbon, ShortRoutesGetNoArrows) {
  EXPECT_EQ(arrowsOf({{0, 0, 0}, {39, 0, 0}}, 1, 1).arrows.size(), 0u);
  Points ribbon, arrows;
  arrows.push_back(pt(1, 1));
  Line one = {{0, 0, 0}};
  REUtils::triangleRouteData(one.data(), 1, ribbon, arrows, 1, 1);
  EXPECT_EQ(arrows.size(), 0u);
  EXPECT_EQ(ribbon.size(), 0u);
}

// ---- Open cases -----------------------------------------------------------------

struct OddLineCase {
  const char* name;
  Line line;
};

// Where a line turns straight back, the offset lines of the two legs are parallel and have no
// mitre point to meet in; the almost exact case puts that point extremely far away instead. The
// last two cases thin to a single point.
const OddLineCase kOddLines[] = {
    {"ExactReversal", {{0, 0, 0}, {10, 0, 0}, {3, 0, 0}}},
    {"AlmostExactReversal", {{0, 0, 0}, {10, 0, 0}, {0, 0.0001, 0}}},
    {"ReversalLongerBack", {{0, 0, 0}, {10, 0, 0}, {-5, 0, 0}}},
    {"TwoReversals", {{0, 0, 0}, {10, 0, 0}, {4, 0, 0}, {8, 0, 0}}},
    {"ReversalAfterTurn", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 2, 0}}},
    {"AllWithinOneMetre", {{5, 5, 0}, {5.3, 5, 0}, {5.5, 5.2, 0}}},
    {"RepeatedPoint", {{2, 3, 0}, {2, 3, 0}}},
};

class RouteOddLine : public ::testing::TestWithParam<OddLineCase> {};

// Measures against the input line before thinning, so points lost by thinning must not move the
// ribbon away from it either.
TEST_P(RouteOddLine, StaysFiniteAndHugsTheLine) {
  const OddLineCase& c = GetParam();
  const float w = 1;
  Ribbon r = route(c.line, w);
  ASSERT_FALSE(r.strip.empty());
  expectFinite(r.strip);
  expectFinite(r.centre);
  // Caps and joins never reach further than the half width from the line
  // (rounded joins use the mitre point, which lies on the offset lines).
  Line kept = c.line;
  for (unsigned i = 0; i < r.strip.size(); ++i) {
    EXPECT_LE(distToLine(r.strip[i], kept), w * 1.0001 + 1e-4) << "point " << i;
  }
  // Scale 0.05 brings the spacing down to 2, so that the lines with reversals are long enough for
  // arrows. At scale 1 the 17 of ExactReversal would be too short for one.
  ArrowRoute a = arrowsOf(c.line, w, 0.05f);
  expectFinite(a.arrows);
}

INSTANTIATE_TEST_SUITE_P(REUtils, RouteOddLine, ::testing::ValuesIn(kOddLines),
                         [](const ::testing::TestParamInfo<OddLineCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(REUtilsRibbon, ReversalFoldsTheRibbonAroundARoundEnd) {
  const float w = 1;
  Ribbon r = route({{0, 0, 0}, {10, 0, 0}, {3, 0, 0}}, w);
  // The turning point gets a round end: some ribbon point reaches w beyond it.
  double furthest = -INFINITY;
  // The template argument is spelled out because furthest is a double and x a float, which
  // std::max cannot deduce to one type.
  for (unsigned i = 0; i < r.strip.size(); ++i) furthest = std::max<double>(furthest, r.strip[i].x);
  EXPECT_NEAR(furthest, 10 + w, 1e-5);
  // The centre line passes the turning point once.
  ASSERT_EQ(r.centre.size(), 3u);
  EXPECT_NEAR(dist(r.centre[1], pt(10, 0)), 0, 1e-6);
}

// The points are 0.5 apart and the later one remains, so the dot sits at the destination. Unlike a
// single input point, which leaves the ribbon empty, this line still draws something.
TEST(REUtilsRibbon, LineThinnedToOnePointIsADot) {
  const float w = 2;
  Ribbon r = route({{5, 5, 0}, {5.5, 5, 0}}, w);
  ASSERT_EQ(r.centre.size(), 1u);
  EXPECT_NEAR(dist(r.centre[0], pt(5.5f, 5)), 0, 1e-6);
  ASSERT_FALSE(r.strip.empty());
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (unsigned i = 0; i < r.strip.size(); ++i) {
    EXPECT_NEAR(dist(r.strip[i], r.centre[0]), w, 1e-4);
    minX = std::min<double>(minX, r.strip[i].x);
    maxX = std::max<double>(maxX, r.strip[i].x);
    minY = std::min<double>(minY, r.strip[i].y);
    maxY = std::max<double>(maxY, r.strip[i].y);
  }
  // A full disc: the outline reaches w in every direction.
  EXPECT_NEAR(maxX - minX, 2 * w, 1e-4);
  EXPECT_NEAR(maxY - minY, 2 * w, 1e-4);
  // The spacing of 40 * 0.01 = 0.4 would fit into the 0.5 between the input points, yet no arrow
  // appears because the centre line is one point without length.
  EXPECT_EQ(arrowsOf({{5, 5, 0}, {5.5, 5, 0}}, w, 0.01f).arrows.size(), 0u);
}

// At scale 0 the spacing is 0 as well, and a walk that advances by it would not get anywhere, so
// the call has to end with no arrows. At width 0 the spacing is still 40: both arrows are counted
// although their quads have no size.
TEST(REUtilsRibbon, ZeroWidthOrScaleEndsWithoutArrows) {
  Line line = {{0, 0, 0}, {50, 0, 0}, {50, 50, 0}};
  ArrowRoute zeroScale = arrowsOf(line, 1, 0);
  EXPECT_EQ(zeroScale.arrows.size(), 0u);
  expectFinite(zeroScale.ribbon);
  ArrowRoute zeroWidth = arrowsOf(line, 0, 1);
  expectFinite(zeroWidth.ribbon);
  expectFinite(zeroWidth.arrows);
  EXPECT_EQ(zeroWidth.arrows.size(), 4u * 2);  // at 40 and 80 m along the line
}

// The strip starts with a point in it, so that clearing is tested along with the null pointer and
// zero count.
TEST(REUtilsRibbon, EmptyInputGivesEmptyRibbon) {
  Points strip;
  strip.push_back(pt(1, 2));
  Points centre = REUtils::trianglizeLine(nullptr, 0, strip, 1);
  EXPECT_EQ(strip.size(), 0u);
  EXPECT_EQ(centre.size(), 0u);
}

// ---- Arc helpers ------------------------------------------------------------------

TEST(REUtilsRibbon, HalfCircleCapBulgesTowardsDir) {
  const _GLKVector3f c = {{2, 1, 0.5f}};
  for (float dirX : {1.0f, -1.0f}) {
    Points cap = REUtils::getInterPolatePtsWithDir(c, pt(2, 3), pt(2, -1), pt(dirX, 0));
    ASSERT_EQ(cap.size(), 9u) << dirX;
    for (unsigned i = 0; i < cap.size(); ++i) {
      EXPECT_NEAR(dist(cap[i], c), 2, 1e-5);
      EXPECT_FLOAT_EQ(cap[i].z, 0.5f);
    }
    EXPECT_NEAR(dist(cap[4], pt(2 + 2 * dirX, 1)), 0, 1e-5) << dirX;
    // Both ends are included.
    EXPECT_NEAR(std::fabs(cap[0].y - 1), 2, 1e-5);
    EXPECT_NEAR(std::fabs(cap[8].y - 1), 2, 1e-5);
  }
}

TEST(REUtilsRibbon, DegenerateCapIsOnePoint) {
  Points cap = REUtils::getInterPolatePtsWithDir(pt(1, 1), pt(1, 1), pt(1, 1), pt(1, 0));
  EXPECT_EQ(cap.size(), 1u);
}

// The start comes twice, as arc[0] and again at angle 0 as arc[1]; then follow pi / 8, pi / 4 and
// 3 * pi / 8. The end at pi / 2 is left out, so a caller that needs it has to add it.
TEST(REUtilsRibbon, QuarterArcExcludesItsEndPoint) {
  Points arc = REUtils::getInterPolatePts(pt(0, 0), pt(2, 0), pt(0, 2));
  ASSERT_EQ(arc.size(), 5u);
  EXPECT_NEAR(dist(arc[0], pt(2, 0)), 0, 1e-6);
  for (unsigned i = 1; i < 5; ++i) {
    EXPECT_NEAR(dist(arc[i], pt(0, 0)), 2, 1e-5);
    double angle = std::atan2(arc[i].y, arc[i].x);
    EXPECT_NEAR(angle, (i - 1) * M_PI / 8, 1e-5);
  }
}

// The two angles are about 3.04 and -3.04, so their plain difference is almost a full turn
// although the arc is only about 0.2 wide. The long way would pass x = 1 and fail the bound on x.
TEST(REUtilsRibbon, ArcTakesTheShortWayAcrossTheAngleSeam) {
  // From just above the negative x axis to just below it: a short arc
  // through angle pi, not the long way round through 0.
  Points arc = REUtils::getInterPolatePts(pt(0, 0), pt(-1, 0.1f), pt(-1, -0.1f));
  ASSERT_EQ(arc.size(), 5u);
  for (unsigned i = 0; i < arc.size(); ++i) EXPECT_LT(arc[i].x, -0.9f) << i;
}

// Both points lie in the same direction from the centre at different radii: with no angle to
// sweep, the arc is the start point and the end's radius plays no part.
TEST(REUtilsRibbon, ArcOfNoAngleIsItsStart) {
  Points arc = REUtils::getInterPolatePts(pt(0, 0), pt(1, 1), pt(2, 2));
  ASSERT_EQ(arc.size(), 1u);
  EXPECT_NEAR(dist(arc[0], pt(1, 1)), 0, 1e-6);
}

}  // namespace

namespace {

// The debug switch is static and outlives a test, so it is saved before being turned on and put
// back afterwards. TearDown also runs after a fatal assertion, which keeps a failure here from
// changing the tests that follow.
class RouteLog : public ::testing::Test {
 protected:
  void SetUp() override {
    mWasOn = IndoorLog::getDebug();
    IndoorLog::setDebug(true);
  }
  void TearDown() override { IndoorLog::setDebug(mWasOn); }
  bool mWasOn = false;
};

TEST_F(RouteLog, RibbonReportsItsHalfWidth) {
  imtest::LogCapture log;
  Line line = {{0, 0, 0}, {10, 0, 0}};
  Points strip;
  REUtils::trianglizeLine(line.data(), 2, strip, 1.5f);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].priority, 3);
  // rfind with position 0 matches at the start of the text or not at all, so this is a prefix
  // test. The prefix stops at the colon after the file name, leaving what follows it free to
  // change.
  EXPECT_EQ(log.lines()[0].message.rfind("linewidth=1.500000 (REUtilsRibbon.cpp:", 0), 0u);
}

}  // namespace

// Road ribbons: mitred cross-sections of the style's line size, the two
// identical vertex halves for surface and edges, the bound of 4 vertices per
// input point, and reversals that fold the strip over instead of crossing it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "IMFeature.h"
#include "REUtils.h"

using IndoorMap::IMFeature;
using IndoorMap::IMVector3X;
using IndoorMap::IMVertex;
using IndoorMap::REUtils;

namespace {

typedef std::vector<IMVector3X<double>> Line;

// One cross-section takes four vertices, its right and left point in both halves, hence count / 4.
// The accessors read the first half. v is larger than what was written, so loops have to end at
// count and not at v.size().
struct Road {
  std::vector<IMVertex> v;
  int count = 0;
  int sections() const { return count / 4; }
  const _GLKVector3f& right(int k) const { return v[2 * k].position; }
  const _GLKVector3f& left(int k) const { return v[2 * k + 1].position; }
};

// Builds a feature holding the line and has its vertices written from index base on. The two
// colours differ in their channels, so mixing them up would show.
Road road(const Line& line, float halfWidth, int base = 0) {
  IMFeature f;
  f.mGeometry.setPointsCount(static_cast<int>(line.size()));
  for (size_t i = 0; i < line.size(); ++i) f.mGeometry.mPoints[i] = line[i];
  f.mStyle.mLineSize = halfWidth;
  f.mStyle.mTopColor = _GLKVector4f{{0.1f, 0.2f, 0.3f, 1}};
  f.mStyle.mLineColor = _GLKVector4f{{0.7f, 0.6f, 0.5f, 1}};
  Road r;
  // Room for the bound of 4 vertices per point plus 4 spare, which also gives an empty line a
  // valid buffer.
  r.v.resize(4 * line.size() + 4);
  r.count = REUtils::vertexRoadLine(&f, r.v.data(), base);
  return r;
}

double dist(const _GLKVector3f& a, double x, double y) { return std::hypot(a.x - x, a.y - y); }

double dist(const _GLKVector3f& a, const _GLKVector3f& b) { return dist(a, b.x, b.y); }

// Base 40 shows that the numbering starts at the caller's offset and runs on through both halves,
// 40 to 47, although vertices 4 to 7 repeat the positions of 0 to 3.
TEST(REUtilsRoad, StraightRoadHasTwoCrossSectionsWrittenTwice) {
  Road r = road({{0, 0, 0}, {10, 0, 0}}, 0.5f, 40);
  ASSERT_EQ(r.count, 8);
  EXPECT_NEAR(dist(r.right(0), 0, -0.5), 0, 1e-6);
  EXPECT_NEAR(dist(r.left(0), 0, 0.5), 0, 1e-6);
  EXPECT_NEAR(dist(r.right(1), 10, -0.5), 0, 1e-6);
  EXPECT_NEAR(dist(r.left(1), 10, 0.5), 0, 1e-6);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(r.v[k].index, 40 + k);
    EXPECT_EQ(r.v[k].position.z, 0);
    EXPECT_FLOAT_EQ(r.v[k].color.g, 0.2f);
    EXPECT_FLOAT_EQ(r.v[k].lineColor.r, 0.7f);
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r.v[k].position.x, r.v[4 + k].position.x);
    EXPECT_EQ(r.v[k].position.y, r.v[4 + k].position.y);
  }
}

// A corner costs one cross-section here, unlike the round join of a route: three points give 3 * 4
// = 12 vertices.
TEST(REUtilsRoad, RightAngleJoinIsMitred) {
  const float w = 1;
  Road r = road({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, w);
  ASSERT_EQ(r.count, 12);
  // Left turn: the left mitre point is inside the corner, the right one
  // outside, both w * sqrt(2) from it.
  EXPECT_NEAR(dist(r.left(1), 9, 1), 0, 1e-5);
  EXPECT_NEAR(dist(r.right(1), 11, -1), 0, 1e-5);
  EXPECT_NEAR(dist(r.left(2), 9, 10), 0, 1e-5);
  EXPECT_NEAR(dist(r.right(2), 11, 10), 0, 1e-5);
}

TEST(REUtilsRoad, SurfaceTrianglesCoverTheRoadArea) {
  const float w = 0.75f;
  Road r = road({{0, 0, 0}, {20, 0, 0}, {20, 15, 0}, {-5, 15, 0}}, w);
  // Half of the 16 vertices form the surface strip: k = 8 gives k - 2 = 6 triangles and 18
  // indices. The road was built with base 0, so the indices can be used directly as positions in
  // r.v.
  int k = r.count / 2;
  std::vector<unsigned short> idx(3 * k);
  int n = REUtils::triangulationRoadSurface(r.v.data(), k, idx.data());
  ASSERT_EQ(n, 3 * (k - 2));
  double area = 0;
  for (int t = 0; t < n; t += 3) {
    const _GLKVector3f& a = r.v[idx[t]].position;
    const _GLKVector3f& b = r.v[idx[t + 1]].position;
    const _GLKVector3f& c = r.v[idx[t + 2]].position;
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  // Mitred offset of a polyline: width times the centre-line length.
  EXPECT_NEAR(area, 2 * w * (20 + 15 + 25), 1e-3);
  // The edges use the second half of the vertices, starting at k. Four cross-sections have three
  // gaps with four indices each, 12 in total.
  std::vector<unsigned short> edges(4 * k);
  EXPECT_EQ(REUtils::triangulationRoadLine(r.v.data() + k, k, edges.data()), 4 * (k / 2 - 1));
}

// Loses 0.4 as too close, 5 as collinear and 10 to the end point 10.5, which leaves the two points
// of the second road.
TEST(REUtilsRoad, ThinnedAndStraightenedLikeRoutes) {
  Road a = road({{0, 0, 0}, {0.4, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10.5, 0, 0}}, 1);
  Road b = road({{0, 0, 0}, {10.5, 0, 0}}, 1);
  ASSERT_EQ(a.count, b.count);
  for (int k = 0; k < a.count; ++k) {
    EXPECT_NEAR(dist(a.v[k].position, b.v[k].position), 0, 1e-6) << k;
  }
}

// A route that thins to one point still draws a dot, whereas a road writes no vertices and returns
// 0. A missing feature is answered in the same way.
TEST(REUtilsRoad, LineWithinOneMetreWritesNothing) {
  EXPECT_EQ(road({{3, 3, 0}, {3.5, 3, 0}, {3.2, 3.4, 0}}, 1).count, 0);
  EXPECT_EQ(road({{3, 3, 0}}, 1).count, 0);
  EXPECT_EQ(road({}, 1).count, 0);
  IMVertex v[4];
  EXPECT_EQ(REUtils::vertexRoadLine(nullptr, v, 0), 0);
}

// True when the segments ab and cd cross at a point inside both.
bool properlyCross(const _GLKVector3f& a, const _GLKVector3f& b, const _GLKVector3f& c,
                   const _GLKVector3f& d) {
  // Gives the side of the line pq on which r lies, or 0 within 1e-9 of it. Segments that touch or
  // run along each other give a product of 0 and do not count as crossing, which a folded strip
  // needs since its edges may lie on top of one another.
  auto orient = [](const _GLKVector3f& p, const _GLKVector3f& q, const _GLKVector3f& r) {
    double v = (static_cast<double>(q.x) - p.x) * (r.y - p.y) -
               (static_cast<double>(q.y) - p.y) * (r.x - p.x);
    return v > 1e-9 ? 1 : v < -1e-9 ? -1 : 0;
  };
  int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  return o1 * o2 < 0 && o3 * o4 < 0;
}

bool coveredBySurface(const Road& r, double x, double y) {
  int k = r.count / 2;
  std::vector<unsigned short> idx(3 * k);
  // The const_cast is needed because the function takes a non-const vertex pointer.
  int n = REUtils::triangulationRoadSurface(const_cast<IMVertex*>(r.v.data()), k, idx.data());
  for (int t = 0; t < n; t += 3) {
    const _GLKVector3f& a = r.v[idx[t]].position;
    const _GLKVector3f& b = r.v[idx[t + 1]].position;
    const _GLKVector3f& c = r.v[idx[t + 2]].position;
    double d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    double d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
    double d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
    // Either sign is accepted because triangles change their winding where the strip folds back.
    // Points on an edge count as covered.
    if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
  }
  return false;
}

struct ReversalCase {
  const char* name;
  Line line;
  double probeX, probeY;  // a point of the road that only the way back covers
};

// The probes lie where the way out does not reach. In BackFurther the first leg covers x from 0 to
// 10 and the probe sits at -3, 0.6 off the line and so within the half width of 1. Its twin probes
// the other side, since a fold could lose just one of them.
const ReversalCase kReversals[] = {
    {"BackFurther", {{0, 0, 0}, {10, 0, 0}, {-5, 0, 0}}, -3, 0.6},
    {"BackFurtherOtherSide", {{0, 0, 0}, {10, 0, 0}, {-5, 0, 0}}, -3, -0.6},
    {"AlmostExact", {{0, 0, 0}, {10, 0, 0}, {-5, 0.0002, 0}}, -4, 0.5},
    {"TwiceBack", {{0, 0, 0}, {10, 0, 0}, {2, 0, 0}, {14, 0, 0}}, 12, -0.5},
    {"AfterATurn", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, -6, 0}}, 10.5, -4},
};

class RoadReversal : public ::testing::TestWithParam<ReversalCase> {};

TEST_P(RoadReversal, FoldsOverWithoutCrossingOrGaps) {
  const ReversalCase& c = GetParam();
  const float w = 1;
  Road r = road(c.line, w);
  ASSERT_GT(r.count, 0);
  EXPECT_LE(r.count, 4 * static_cast<int>(c.line.size()));
  for (int k = 0; k < r.count; ++k) {
    ASSERT_TRUE(std::isfinite(r.v[k].position.x) && std::isfinite(r.v[k].position.y)) << k;
  }
  for (int k = 0; k + 1 < r.sections(); ++k) {
    // Consecutive cross-sections form a quad. If its right edge crosses its left edge, the sides
    // were swapped between the two and the quad is pinched in the middle.
    EXPECT_FALSE(properlyCross(r.right(k), r.right(k + 1), r.left(k), r.left(k + 1)))
        << "quad " << k << " is a bow tie";
  }
  EXPECT_TRUE(coveredBySurface(r, c.probeX, c.probeY));
}

INSTANTIATE_TEST_SUITE_P(REUtils, RoadReversal, ::testing::ValuesIn(kReversals),
                         [](const ::testing::TestParamInfo<ReversalCase>& info) {
                           return std::string(info.param.name);
                         });

// The fixed seed makes a failure repeatable. Lines have 2 to 13 points, many of them with sharp
// turns.
TEST(REUtilsRoad, NeverMoreThanFourVerticesPerPoint) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-20, 20);
  for (int round = 0; round < 200; ++round) {
    Line line(2 + rng() % 12);
    for (auto& p : line) p = IMVector3X<double>(u(rng), u(rng), 0);
    // Every other round, make the line retrace part of its way.
    if (round % 2 == 0 && line.size() > 3) line[2] = line[0];
    Road r = road(line, 0.5f);
    EXPECT_LE(r.count, 4 * static_cast<int>(line.size()));
    for (int k = 0; k < r.count; ++k) {
      ASSERT_TRUE(std::isfinite(r.v[k].position.x) && std::isfinite(r.v[k].position.y));
    }
  }
}

}  // namespace

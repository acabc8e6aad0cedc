// Ear clipping: triangles must cover a clockwise ring exactly (their areas add
// up to the ring's area, none reaches into a notch), degenerate input must
// end quietly, and the fast paths (flat arrays, the grid, the box tree, the
// direction bins, the fan's pole) must take the same decisions as the plain
// walk over a linked ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "REUtils.h"

using IndoorMap::IMVertex;
using IndoorMap::REUtils;

namespace {

struct Pt {
  float x, y;
};

std::vector<IMVertex> makeRing(const std::vector<Pt>& pts, int base = 0) {
  std::vector<IMVertex> v(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    v[i] = IMVertex();
    v[i].index = static_cast<uint16_t>(base + i);
    v[i].position.x = pts[i].x;
    v[i].position.y = pts[i].y;
    v[i].position.z = 0;
  }
  return v;
}

std::vector<unsigned short> triangulate(std::vector<IMVertex>& v) {
  std::vector<unsigned short> out(3 * v.size() + 3, 0xFFFF);
  int k = REUtils::triangulation(v.data(), static_cast<int>(v.size()), out.data());
  EXPECT_GE(k, 0);
  EXPECT_EQ(k % 3, 0);
  out.resize(k);
  return out;
}

// Signed area, negative for a clockwise ring (x right, y up).
double ringArea(const std::vector<Pt>& p) {
  double a = 0;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    a += static_cast<double>(p[j].x) * p[i].y - static_cast<double>(p[i].x) * p[j].y;
  }
  return a / 2;
}

double triangleArea(const Pt& a, const Pt& b, const Pt& c) {
  return ((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
          (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y)) /
         2;
}

// Even-odd containment, points on an edge count as inside.
bool insideOrOn(const std::vector<Pt>& p, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    double cross = (p[i].x - x) * (p[j].y - y) - (p[j].x - x) * (p[i].y - y);
    bool between = std::min(p[i].x, p[j].x) - 1e-9 <= x && x <= std::max(p[i].x, p[j].x) + 1e-9 &&
                   std::min(p[i].y, p[j].y) - 1e-9 <= y && y <= std::max(p[i].y, p[j].y) + 1e-9;
    if (std::fabs(cross) < 1e-9 && between) return true;
    if ((p[i].y > y) != (p[j].y > y) &&
        x < p[i].x + (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y)) {
      in = !in;
    }
  }
  return in;
}

// Checks that the triangles tile a simple clockwise ring: each is clockwise,
// stays inside (centroid and edge midpoints), contains no ring vertex, and
// together they have the ring's area.
void expectTiling(const std::vector<Pt>& ring, const std::vector<unsigned short>& idx, int base) {
  double sum = 0;
  for (size_t t = 0; t < idx.size(); t += 3) {
    const Pt& a = ring[idx[t] - base];
    const Pt& b = ring[idx[t + 1] - base];
    const Pt& c = ring[idx[t + 2] - base];
    double area = triangleArea(a, b, c);
    EXPECT_LT(area, 0) << "triangle " << t / 3 << " is not clockwise";
    sum += area;
    Pt probes[4] = {{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3},
                    {(a.x + b.x) / 2, (a.y + b.y) / 2},
                    {(b.x + c.x) / 2, (b.y + c.y) / 2},
                    {(c.x + a.x) / 2, (c.y + a.y) / 2}};
    for (const Pt& q : probes) {
      EXPECT_TRUE(insideOrOn(ring, q.x, q.y))
          << "triangle " << t / 3 << " leaves the ring at (" << q.x << ", " << q.y << ")";
    }
    _GLKVector3f pa = {{a.x, a.y, 0}}, pb = {{b.x, b.y, 0}}, pc = {{c.x, c.y, 0}};
    for (const Pt& r : ring) {
      _GLKVector3f pr = {{r.x, r.y, 0}};
      EXPECT_FALSE(REUtils::inTriangle(&pa, &pb, &pc, &pr))
          << "triangle " << t / 3 << " covers the vertex (" << r.x << ", " << r.y << ")";
    }
  }
  EXPECT_NEAR(sum, ringArea(ring), 1e-6 * std::max(1.0, std::fabs(ringArea(ring))));
}

struct RingCase {
  const char* name;
  std::vector<Pt> ring;
  int triangles;  // expected number of triangles
  bool tiles;     // the triangles must tile the ring
};

// Clockwise unless the name says otherwise.
const RingCase kRings[] = {
    {"Square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 2, true},
    {"SquareCounterClockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0, false},
    {"Triangle", {{0, 0}, {0, 2}, {2, 0}}, 1, true},
    {"ThreeCollinear", {{0, 0}, {1, 0}, {2, 0}}, 0, false},
    {"RepeatedPoint", {{0, 0}, {0, 4}, {0, 4}, {4, 4}, {4, 0}}, 2, true},
    {"LShape", {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}, 4, true},
    {"UShape", {{0, 0}, {0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 3}, {3, 3}, {3, 0}}, 6, true},
    {"CollinearEdgePoint", {{0, 0}, {0, 2}, {0, 4}, {4, 4}, {4, 0}}, 2, true},
    {"Comb",
     {{0, 0},
      {0, 3},
      {1, 3},
      {1, 1},
      {2, 1},
      {2, 3},
      {3, 3},
      {3, 1},
      {4, 1},
      {4, 3},
      {5, 3},
      {5, 0}},
     // Clipping the teeth leaves the points on y = 1 collinear; they are
     // dropped without a triangle, so the comb needs 9, not 10.
     9,
     true},
    {"Arrow", {{0, 0}, {2, 3}, {4, 0}, {2, 1}}, 2, true},
    {"TinyRing", {{0, 0}, {0, 0.05f}, {0.05f, 0.05f}, {0.05f, 0}}, 0, false},
};

class TriangulationRing : public ::testing::TestWithParam<RingCase> {};

TEST_P(TriangulationRing, TrianglesTileTheRing) {
  const RingCase& c = GetParam();
  const int base = 100;
  std::vector<IMVertex> v = makeRing(c.ring, base);
  std::vector<unsigned short> idx = triangulate(v);
  EXPECT_EQ(static_cast<int>(idx.size()), 3 * c.triangles);
  for (unsigned short i : idx) {
    EXPECT_GE(i, base);
    EXPECT_LT(i, base + static_cast<int>(c.ring.size()));
  }
  if (c.tiles) expectTiling(c.ring, idx, base);
}

INSTANTIATE_TEST_SUITE_P(REUtils, TriangulationRing, ::testing::ValuesIn(kRings),
                         [](const ::testing::TestParamInfo<RingCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(REUtilsTriangulation, FewerThanThreeVerticesWriteNothing) {
  std::vector<IMVertex> v = makeRing({{0, 0}, {0, 1}});
  unsigned short out[3] = {7, 7, 7};
  EXPECT_EQ(REUtils::triangulation(v.data(), 2, out), 0);
  EXPECT_EQ(REUtils::triangulation(v.data(), 0, out), 0);
  EXPECT_EQ(out[0], 7);
}

TEST(REUtilsTriangulation, ConcaveNotchIsNotCovered) {
  // The L's notch corner (1, 1) must be a vertex of some triangle, never
  // inside one, and no triangle may contain the notch's centre.
  std::vector<Pt> ring = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
  std::vector<IMVertex> v = makeRing(ring);
  std::vector<unsigned short> idx = triangulate(v);
  ASSERT_EQ(idx.size(), 12u);
  _GLKVector3f notch = {{1.5f, 1.5f, 0}};
  for (size_t t = 0; t < idx.size(); t += 3) {
    EXPECT_FALSE(REUtils::inTriangle(&v[idx[t]].position, &v[idx[t + 1]].position,
                                     &v[idx[t + 2]].position, &notch));
  }
}

// ---- Random rings -----------------------------------------------------------

// A clockwise star-shaped ring: angles decreasing, radii random, so it is
// simple and usually strongly concave.
std::vector<Pt> starRing(std::mt19937& rng, int n, float radius, float cx, float cy) {
  std::uniform_real_distribution<float> r(0.2f * radius, radius);
  std::vector<Pt> p(n);
  for (int i = 0; i < n; ++i) {
    double a = -2 * M_PI * i / n;
    float rad = r(rng);
    p[i] = {cx + static_cast<float>(rad * std::cos(a)), cy + static_cast<float>(rad * std::sin(a))};
  }
  return p;
}

TEST(REUtilsTriangulation, LargeStarRingsAreTiled) {
  std::mt19937 rng(7);
  for (int n : {100, 500, 2000}) {
    std::vector<Pt> ring = starRing(rng, n, 200, 30, -40);
    std::vector<IMVertex> v = makeRing(ring);
    std::vector<unsigned short> idx = triangulate(v);
    double sum = 0;
    for (size_t t = 0; t < idx.size(); t += 3) {
      sum += triangleArea(ring[idx[t]], ring[idx[t + 1]], ring[idx[t + 2]]);
    }
    // Nearly collinear corners (twice-area below 0.01) may be dropped, which
    // gives away at most that much area each.
    int dropped = n - 2 - static_cast<int>(idx.size() / 3);
    EXPECT_LE(dropped, n / 50) << n;
    EXPECT_NEAR(sum, ringArea(ring), 0.005 * (dropped + 1)) << n;
  }
}

TEST(REUtilsTriangulation, LongCombIsTiled) {
  // A floor outline with 300 bays: the base points between the teeth become
  // collinear once the teeth are cut off and are dropped, yet the triangles
  // still cover everything.
  std::vector<Pt> ring = {{0, 0}};
  for (int t = 0; t < 300; ++t) {
    float x = 3.0f * t;
    ring.push_back({x, 20});
    ring.push_back({x + 2, 20});
    ring.push_back({x + 2, 2});
    ring.push_back({x + 3, 2});
  }
  ring.back() = {900, 0};
  std::vector<IMVertex> v = makeRing(ring);
  std::vector<unsigned short> idx = triangulate(v);
  EXPECT_GE(idx.size(), 3u * 600);
  expectTiling(ring, idx, 0);
}

// A wall of n - 1 points 100 m apart that wobble by 0.1 mm across it, closed
// by a point 1 km below: every corner the walk tries along the wall is a
// sliver whose rounded edges may meet anywhere along the wall.
std::vector<Pt> sliverWallRing(int n) {
  std::vector<Pt> p;
  for (int i = 0; i + 1 < n; ++i) p.push_back({100.0f * i, i % 2 == 1 ? 1e-4f : 0.0f});
  p.push_back({50.0f * (n - 2), -1000.0f});
  return p;
}

// The walk's work on rings made of slivers grows as n log n, not as n * n
// (it scanned every vertex for every sliver: a fuzzed floor outline of
// 32,000 points took half a minute), and the triangles still tile the ring.
TEST(REUtilsTriangulation, WorkOnAWallOfSliversGrowsAsNLogN) {
  const int sizes[2] = {2000, 8000};
  double work[2];
  for (int s = 0; s < 2; ++s) {
    std::vector<Pt> ring = sliverWallRing(sizes[s]);
    std::vector<IMVertex> v = makeRing(ring);
    std::vector<unsigned short> idx = triangulate(v);
    work[s] = static_cast<double>(REUtils::lastTriangulationWork());
    ASSERT_GT(work[s], 0) << sizes[s];
    EXPECT_GE(idx.size(), 3u * (sizes[s] - 2) / 2) << sizes[s];
    expectTiling(ring, idx, 0);
  }
  double nLogN = sizes[1] * std::log2(sizes[1]) / (sizes[0] * std::log2(sizes[0]));
  EXPECT_LE(work[1] / work[0], 1.5 * nLogN)
      << "work " << work[0] << " at " << sizes[0] << " vertices, " << work[1] << " at " << sizes[1];
}

// The walk written plainly, over a linked list of vertex pointers and a scan
// of every remaining vertex: the reference the fast implementation must match
// triangle for triangle.
// A corner the walk dropped as degenerate: removing a reflex one (turn > 0)
// adds the sliver between its two edges and the new one to what the later
// triangles may cover.
struct Dropped {
  Pt a, d, b;
  float turn;
};

std::vector<unsigned short> referenceTriangulation(std::vector<IMVertex>& v,
                                                   std::vector<Dropped>* dropped = nullptr) {
  std::vector<unsigned short> out;
  int n = static_cast<int>(v.size());
  if (n < 3) return out;
  std::list<IMVertex*> ring;
  for (IMVertex& x : v) ring.push_back(&x);
  auto after = [&](std::list<IMVertex*>::iterator it) {
    ++it;
    return it == ring.end() ? ring.begin() : it;
  };
  auto prev = ring.begin();
  auto cur = after(prev);
  size_t lastSize = ring.size();
  size_t stall = 0;
  while (ring.size() > 2) {
    if (ring.size() != lastSize) {
      stall = 0;
    } else {
      if (stall > ring.size()) break;
      ++stall;
    }
    auto next = after(cur);
    lastSize = ring.size();
    float w = REUtils::clockWise(&(*prev)->position, &(*cur)->position, &(*next)->position);
    if (std::fabs(w) < 0.01) {
      if (dropped != nullptr) {
        auto pt = [](const IMVertex* x) { return Pt{x->position.x, x->position.y}; };
        dropped->push_back({pt(*prev), pt(*cur), pt(*next), w});
      }
      ring.erase(cur);
    } else if (w < 0) {
      bool inside = false;
      for (IMVertex* p : ring) {
        if (REUtils::inTriangle(&(*prev)->position, &(*cur)->position, &(*next)->position,
                                &p->position)) {
          inside = true;
          break;
        }
      }
      if (inside) {
        prev = cur;
      } else {
        out.push_back((*prev)->index);
        out.push_back((*cur)->index);
        out.push_back((*next)->index);
        ring.erase(cur);
      }
    } else {
      prev = cur;
    }
    cur = next;
  }
  return out;
}

// ---- An independent measure ------------------------------------------------

struct Xy {
  double x, y;
};

double cross(const Xy& a, const Xy& b, const Xy& c) {
  return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// Area of the part of a ring (any shape, any winding) inside the triangle
// a, b, c: the ring clipped by the triangle's three half-planes in turn.
double areaInside(std::vector<Xy> ring, Xy a, Xy b, Xy c) {
  if (cross(a, b, c) < 0) std::swap(b, c);
  const Xy corners[3] = {a, b, c};
  for (int e = 0; e < 3 && !ring.empty(); ++e) {
    const Xy& s = corners[e];
    const Xy& t = corners[(e + 1) % 3];
    std::vector<Xy> kept;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      double di = cross(s, t, ring[i]), dj = cross(s, t, ring[j]);
      if ((di >= 0) != (dj >= 0)) {
        double u = dj / (dj - di);
        kept.push_back(
            {ring[j].x + u * (ring[i].x - ring[j].x), ring[j].y + u * (ring[i].y - ring[j].y)});
      }
      if (di >= 0) kept.push_back(ring[i]);
    }
    ring.swap(kept);
  }
  double area = 0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    area += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  }
  return std::fabs(area) / 2;
}

// Checks triangles of a simple ring against the ring itself, not against
// another walk: every triangle turns clockwise, whatever part of it lies
// outside the ring lies in the slivers of dropped reflex corners, and the
// triangles cover the ring's area but for the slivers of dropped corners.
// Coordinates are taken relative to the ring's box centre (float values
// subtract exactly in double), so rings far from the origin are measured
// as finely as those near it.
void expectInsideRing(const std::vector<Pt>& ring, const std::vector<unsigned short>& idx, int base,
                      const std::vector<Dropped>& dropped) {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const Pt& q : ring) {
    x0 = std::min(x0, double(q.x)), x1 = std::max(x1, double(q.x));
    y0 = std::min(y0, double(q.y)), y1 = std::max(y1, double(q.y));
  }
  double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  auto local = [&](const Pt& q) { return Xy{q.x - cx, q.y - cy}; };
  std::vector<Xy> shape;
  for (const Pt& q : ring) shape.push_back(local(q));
  double extent = std::max(x1 - x0, y1 - y0);
  double tolerance = 1e-9 * extent * extent + 1e-9;
  double slivers = 0;
  for (const Dropped& d : dropped) slivers += std::fabs(triangleArea(d.a, d.d, d.b));
  double covered = 0;
  for (size_t t = 0; t < idx.size(); t += 3) {
    Xy a = local(ring[idx[t] - base]), b = local(ring[idx[t + 1] - base]);
    Xy c = local(ring[idx[t + 2] - base]);
    double area = cross(a, b, c) / 2;
    ASSERT_LT(area, 0) << "triangle " << t / 3 << " is not clockwise";
    covered -= area;
    double outside = -area - areaInside(shape, a, b, c);
    if (outside <= tolerance) continue;
    double inSlivers = 0;
    for (const Dropped& d : dropped) {
      if (d.turn > 0) inSlivers += areaInside({local(d.a), local(d.d), local(d.b)}, a, b, c);
    }
    EXPECT_LE(outside, inSlivers + tolerance)
        << "triangle " << t / 3 << " (" << ring[idx[t] - base].x << ", " << ring[idx[t] - base].y
        << ") reaches " << outside - inSlivers
        << " m2 beyond the ring and the slivers of its dropped corners";
  }
  EXPECT_NEAR(covered, std::fabs(ringArea(ring)), slivers + tolerance * (idx.size() / 3 + 1));
}

// The ring the other way round, each vertex keeping its number.
std::vector<IMVertex> reversed(const std::vector<IMVertex>& v) {
  return std::vector<IMVertex>(v.rbegin(), v.rend());
}

// The fast walk must take the plain walk's every decision, and
// triangulationAnyWinding the same on the ring turned clockwise, whichever
// way round it is given. A simple ring's triangles are also measured against
// the ring itself.
void expectMatchesPlainWalk(const std::vector<Pt>& ring, bool simple, const std::string& what,
                            int base = 0, std::vector<unsigned short>* result = nullptr) {
  std::vector<IMVertex> v = makeRing(ring, base);
  std::vector<unsigned short> fast = triangulate(v);
  std::vector<Dropped> dropped;
  std::vector<unsigned short> plain = referenceTriangulation(v, &dropped);
  ASSERT_EQ(fast, plain) << what;
  // Rings of (nearly) no area have no winding to speak of.
  if (std::fabs(ringArea(ring)) < 1) return;
  std::vector<IMVertex> clockwise = ringArea(ring) < 0 ? v : reversed(v);
  std::vector<unsigned short> want = ringArea(ring) < 0 ? plain : referenceTriangulation(clockwise);
  for (int turn = 0; turn < 2; ++turn) {
    std::vector<IMVertex> given = turn == 0 ? v : reversed(v);
    std::vector<unsigned short> got(3 * given.size() + 3);
    got.resize(
        REUtils::triangulationAnyWinding(given.data(), static_cast<int>(given.size()), got.data()));
    ASSERT_EQ(got, want) << what << (turn == 0 ? "" : ", turned round");
  }
  if (simple) expectInsideRing(ring, fast, base, dropped);
  if (result != nullptr) *result = fast;
}

std::vector<Pt> randomRing(std::mt19937& rng, int n, float extent) {
  std::uniform_real_distribution<float> u(-extent, extent);
  std::vector<Pt> p(n);
  for (Pt& q : p) q = {u(rng), u(rng)};
  return p;
}

// Points on a coarse grid: many repeated points and exactly collinear runs.
std::vector<Pt> gridRing(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> u(0, 6);
  std::vector<Pt> p(n);
  for (Pt& q : p) q = {static_cast<float>(u(rng)), static_cast<float>(u(rng))};
  return p;
}

// A long wall whose points wobble by a few float steps around a straight
// line, far from the origin: the thin slivers where rounding decides.
std::vector<Pt> wobblyWallRing(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> wobble(-3, 3);
  std::vector<Pt> p;
  float y0 = 1000.0f;
  int wall = n - 2;
  for (int i = 0; i < wall; ++i) {
    float y = y0;
    for (int k = wobble(rng); k > 0; --k) y = std::nextafter(y, 2000.0f);
    for (int k = wobble(rng); k < 0; ++k) y = std::nextafter(y, 0.0f);
    p.push_back({800.0f + 300.0f * i / wall, y});
  }
  p.push_back({1100.0f, 990.0f});
  p.push_back({800.0f, 990.0f});
  return p;
}

// Clockwise ellipse whose radius wobbles by up to `wobble` of itself (0: a
// convex ring): the walk fans around one vertex, so every candidate
// triangle spans the ring.
std::vector<Pt> smoothRing(std::mt19937& rng, int n, float rx, float ry, float wobble, float cx,
                           float cy) {
  std::uniform_real_distribution<float> u(1 - wobble, 1);
  std::vector<Pt> p(n);
  for (int i = 0; i < n; ++i) {
    double a = -2 * M_PI * i / n;
    float k = wobble > 0 ? u(rng) : 1.0f;
    p[i] = {cx + static_cast<float>(k * rx * std::cos(a)),
            cy + static_cast<float>(k * ry * std::sin(a))};
  }
  return p;
}

// Large smooth and convex rings, near the origin and far from it, where the
// search over boxes of consecutive vertices answers the inside test.
TEST(REUtilsTriangulation, MatchesPlainWalkOnLargeSmoothRings) {
  std::mt19937 rng(5150);
  struct Case {
    int n;
    float rx, ry, wobble, cx, cy;
  } cases[] = {{600, 180, 90, 0.02f, 0, 0},
               {1500, 120, 120, 0, 0, 0},
               {2500, 300, 40, 0.01f, 4000, 3000},
               {3000, 90, 90, 0, -6000, 2000},
               {800, 50, 400, 0.3f, 10, 10},
               {5000, 120, 120, 0, 0, 0},
               {4000, 2000, 1500, 0.0005f, 30000, -20000},
               {1200, 3, 2, 0, 0.5f, 0.25f}};
  for (const Case& c : cases) {
    std::vector<unsigned short> fast;
    expectMatchesPlainWalk(smoothRing(rng, c.n, c.rx, c.ry, c.wobble, c.cx, c.cy), true,
                           std::to_string(c.n) + " vertices, wobble " + std::to_string(c.wobble), 0,
                           &fast);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_GE(fast.size(), 3u * (c.n / 2));
  }
}

// Large star rings, where fan triangles cross the wide boxes of runs of
// vertices and the cells along them are scanned first.
TEST(REUtilsTriangulation, MatchesPlainWalkOnLargeStarRings) {
  std::mt19937 rng(808);
  struct Case {
    int n;
    float radius, cx, cy;
  } cases[] = {{1500, 150, 20, -30}, {4000, 150, 0, 0}, {3000, 40, 7000, -3000}};
  for (const Case& c : cases) {
    std::vector<unsigned short> fast;
    expectMatchesPlainWalk(starRing(rng, c.n, c.radius, c.cx, c.cy), true,
                           std::to_string(c.n) + " vertices", 0, &fast);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_GE(fast.size(), 3u * (c.n / 2));
  }
}

// Stars of many thousand points, whose candidates are slivers along the
// spikes so thin that the rounding margin of the inside test spans many
// direction bins while the slivers themselves span one or two: their
// directions are then taken from the triangle with its edges moved out by
// the test's rounding. Then the same stars with a row of points along a
// few directions through their spikes (no longer simple), so that
// slivers there hold vertices near the ends of their directions.
TEST(REUtilsTriangulation, MatchesPlainWalkOnThinSliversOfLargeStars) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Case {
    int n;
    float radius, cx, cy;
  } cases[] = {{12000, 150, 20, -30}, {8000, 40, 3000, -7000}, {9000, 500, 0, 0}};
  for (const Case& c : cases) {
    std::vector<Pt> ring = starRing(rng, c.n, c.radius, c.cx, c.cy);
    std::string what = std::to_string(c.n) + " vertices on a star of " + std::to_string(c.radius);
    expectMatchesPlainWalk(ring, true, what);
    if (::testing::Test::HasFatalFailure()) return;
    for (int k = 0; k < 40; ++k) {
      double a = -2 * M_PI * (static_cast<int>(unit(rng) * c.n) + unit(rng)) / c.n;
      for (int j = 0; j < 5; ++j) {
        double r = c.radius * (0.3 + 0.7 * unit(rng));
        ring.push_back({static_cast<float>(c.cx + r * std::cos(a)),
                        static_cast<float>(c.cy + r * std::sin(a))});
      }
    }
    expectMatchesPlainWalk(ring, false, what + " with rows through its spikes");
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A corridor wound `turns` times round (0, 0) like a spiral ramp's floor,
// outer wall in and inner wall out, clockwise: every direction from the
// middle meets several turns of wall, so binning the vertices by direction
// fills each bin with far-apart vertices.
std::vector<Pt> spiralCorridor(std::mt19937& rng, int n, float radius, float turns) {
  std::uniform_real_distribution<float> jitter(-0.002f, 0.002f);
  int half = n / 2;
  float step = radius / (turns + 1);  // radius lost per turn
  std::vector<Pt> p;
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < half; ++i) {
      int k = w == 0 ? i : half - 1 - i;
      double a = -2 * M_PI * turns * k / (half - 1);
      double r = radius + step * a / (2 * M_PI) - (w == 0 ? 0 : step / 2);
      r *= 1 + jitter(rng);
      p.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
  }
  if (ringArea(p) > 0) std::reverse(p.begin(), p.end());
  return p;
}

// Large rings whose direction bins cannot answer: spiral corridors, and a
// star followed by a row of points along one direction through its spikes
// (the ring is not simple), which crowd one bin far beyond what a bin scan
// may visit, while the spike triangles at that direction hold some of them.
TEST(REUtilsTriangulation, MatchesPlainWalkWhereDirectionsDoNotSeparateVertices) {
  std::mt19937 rng(99);
  for (int n : {600, 2400}) {
    for (float turns : {1.5f, 4.0f}) {
      std::vector<unsigned short> fast;
      expectMatchesPlainWalk(spiralCorridor(rng, n, 300, turns), false,
                             std::to_string(n) + " vertices, " + std::to_string(turns) + " turns",
                             0, &fast);
      if (::testing::Test::HasFatalFailure()) return;
      EXPECT_GE(fast.size(), 3u * (n / 2));
    }
  }
  for (int n : {1200, 3000}) {
    float radius = 150;
    std::vector<Pt> ring = starRing(rng, n, radius, 0, 0);
    double a = -2 * M_PI * (n / 4 + 0.5) / n;
    for (int k = 0; k < 80; ++k) {
      double r = radius * (0.25 + 0.7 * k / 79.0);
      ring.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    std::vector<unsigned short> fast;
    expectMatchesPlainWalk(ring, false, std::to_string(n) + " vertices on the star", 0, &fast);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A round ring followed by a loop of points inside it near its top, so that
// the fan triangles from vertex 0 hold vertices far from the full cells
// along the ring where a scan of their cells begins (the ring is not simple;
// the walk must still decide every corner as the plain one does).
TEST(REUtilsTriangulation, MatchesPlainWalkWhenVerticesLieDeepInsideFanTriangles) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> jitter(-3, 3);
  for (int n : {1200, 3000}) {
    std::vector<Pt> ring = smoothRing(rng, n, 100, 100, 0, 0, 0);
    for (int k = 0; k < 60; ++k) ring.push_back({-40 + 1.3f * k + jitter(rng), 80 + jitter(rng)});
    std::vector<unsigned short> fast;
    expectMatchesPlainWalk(ring, false, std::to_string(n) + " vertices on the ring", 0, &fast);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// v moved by a random number of float steps, up to `steps` either way.
float nudgedValue(std::mt19937& rng, float v, int steps) {
  std::uniform_int_distribution<int> step(-steps, steps);
  for (int k = step(rng); k != 0; k += k > 0 ? -1 : 1) {
    v = std::nextafter(v, k > 0 ? INFINITY : -INFINITY);
  }
  return v;
}

// A clockwise rectangle whose sides carry many points: exactly collinear on
// whole-number coordinates, or moved off the side by up to `wobble` float
// steps (nearly convex, with corners the rounding of the inside test
// decides).
std::vector<Pt> denseRectangleRing(std::mt19937& rng, int perSide, float w, float h, float x0,
                                   float y0, int wobble) {
  auto nudge = [&](float v) { return wobble > 0 ? nudgedValue(rng, v, wobble) : v; };
  std::vector<Pt> p;
  for (int i = 0; i < perSide; ++i) p.push_back({x0, nudge(y0 + h * i / perSide)});
  for (int i = 0; i < perSide; ++i) p.push_back({nudge(x0 + w * i / perSide), y0 + h});
  for (int i = 0; i < perSide; ++i) p.push_back({x0 + w, nudge(y0 + h - h * i / perSide)});
  for (int i = 0; i < perSide; ++i) p.push_back({nudge(x0 + w - w * i / perSide), y0});
  return p;
}

TEST(REUtilsTriangulation, MatchesPlainWalkOnDenseConvexOutlines) {
  std::mt19937 rng(4242);
  struct Case {
    int perSide;
    float w, h, x0, y0;
    int wobble;
  } cases[] = {{100, 400, 200, 0, 0, 0},
               {300, 600, 600, -300, -300, 0},
               {150, 90, 30, 5000, 2000, 2},
               {500, 1000, 50, 0, 0, 1},
               {40, 7, 9, 10000, 10000, 3}};
  for (const Case& c : cases) {
    std::vector<unsigned short> fast;
    expectMatchesPlainWalk(
        denseRectangleRing(rng, c.perSide, c.w, c.h, c.x0, c.y0, c.wobble), true,
        std::to_string(4 * c.perSide) + " vertices, wobble " + std::to_string(c.wobble), 0, &fast);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_GE(fast.size(), 3u * 2);
  }
}

// A convex ring whose walk fans around vertex 0, followed by a tail of
// points a float step or two off the fan's diagonals from vertex 0, each
// repeated so that it fills a run of eight vertices on its own: far from the
// diagonals' corners in ring order, where only the rounding of the inside
// test decides whether the fan triangle holds them (the ring is not simple,
// which the walk must handle all the same).
TEST(REUtilsTriangulation, MatchesPlainWalkOnPointsAtTheRoundingOfFanDiagonals) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> wobble(-2, 2);
  for (int n : {600, 1600}) {
    std::vector<Pt> ring = smoothRing(rng, n, 300, 300, 0, 2000, 1500);
    for (int k = n / 4; k < n; k += n / 50) {
      Pt m = {(ring[0].x + ring[k].x) / 2, (ring[0].y + ring[k].y) / 2};
      for (int s = wobble(rng); s != 0; s += s > 0 ? -1 : 1) {
        m.y = std::nextafter(m.y, s > 0 ? INFINITY : -INFINITY);
      }
      ring.insert(ring.end(), 8, m);
    }
    std::vector<unsigned short> fast;
    expectMatchesPlainWalk(ring, false, std::to_string(n) + " vertices on the ring", 0, &fast);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Rings whose every corner turns right yet which go round two or three
// times (the radius differs between the rounds, so they cross themselves and
// fan triangles hold vertices of the other rounds): they are not convex,
// however convex each corner looks.
TEST(REUtilsTriangulation, MatchesPlainWalkOnRingsThatWindSeveralTimes) {
  for (int rounds : {2, 3}) {
    for (int n : {301, 1501}) {
      std::vector<Pt> ring(n);
      for (int i = 0; i < n; ++i) {
        double a = -2 * M_PI * rounds * i / n;
        double radius = 100 * (1 + 0.2 * std::cos(a / rounds));
        ring[i] = {static_cast<float>(radius * std::cos(a)),
                   static_cast<float>(radius * std::sin(a))};
      }
      expectMatchesPlainWalk(
          ring, false, std::to_string(n) + " vertices, " + std::to_string(rounds) + " rounds");
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Round rings with a few vertices pulled halfway to the centre line along y:
// the x direction of their edges still changes sign only twice, yet they
// are not convex, and the fan triangles from vertex 0 hold the pulled-in
// vertices.
TEST(REUtilsTriangulation, MatchesPlainWalkOnRoundRingsWithNotches) {
  std::mt19937 rng(12);
  for (int n : {600, 2400}) {
    std::vector<Pt> ring = smoothRing(rng, n, 100, 100, 0, 500, 300);
    for (int k : {n / 5, n / 3, n / 2 + 7, 3 * n / 4}) {
      ring[k].y = 300 + 0.5f * (ring[k].y - 300);
    }
    std::vector<unsigned short> fast;
    expectMatchesPlainWalk(ring, true, std::to_string(n) + " vertices", 0, &fast);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Convex rings with long, nearly flat sides: a parabolic arc closed by its
// chord, vertices a fixed step apart along x on integer or large
// coordinates, so the next vertex beyond a fan's diagonal lies close to the
// diagonal's line (where the shortcut for convex rings must give way to the
// search). The ring starts at a different vertex each time.
TEST(REUtilsTriangulation, MatchesPlainWalkOnConvexRingsWithFlatSides) {
  std::mt19937 rng(777);
  struct Case {
    int n;
    double step, curve, x0, y0;
  } cases[] = {{200, 100, 1e-6, 0, 0},
               {400, 1, 1e-3, 0, 0},
               {300, 50, 1e-5, 2e5, -1e5},
               {600, 8, 2e-5, 4096, 4096},
               {1000, 20, 2e-7, 0, 3e4},
               {120, 1000, 1e-8, -5e5, 5e5},
               // Thousands of vertices across: y = -x * x on whole numbers.
               {8001, 1, 1, 0, 0},
               {8001, 1, 1, 1e6, 0}};
  for (const Case& c : cases) {
    std::vector<Pt> arc;
    for (int i = 0; i < c.n; ++i) {
      double x = (i - c.n / 2) * c.step;
      arc.push_back({static_cast<float>(c.x0 + x), static_cast<float>(c.y0 - c.curve * x * x)});
    }
    int start = static_cast<int>(rng() % c.n);
    std::vector<Pt> ring(arc.begin() + start, arc.end());
    ring.insert(ring.end(), arc.begin(), arc.begin() + start);
    std::vector<unsigned short> fast;
    expectMatchesPlainWalk(ring, true,
                           std::to_string(c.n) + " vertices, step " + std::to_string(c.step) +
                               ", curve " + std::to_string(c.curve),
                           0, &fast);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Points moved off their place by up to `steps` float steps in x and y:
// what rounding does to a ring computed in double, made stronger.
std::vector<Pt> nudged(std::mt19937& rng, std::vector<Pt> ring, int steps) {
  for (Pt& q : ring) q = {nudgedValue(rng, q.x, steps), nudgedValue(rng, q.y, steps)};
  return ring;
}

// Round rings the size of a large hall whose points, rounded to float, no
// longer all turn right (from about 16,000 points on a 120 m circle the
// rounding exceeds the bulge of the chords): the benchmark's convex ring
// (120 m round the origin) and others like it, rings moved or nudged a few
// float steps, and flat-sided arcs whose fan diagonals pass close to the
// nudged points, where leaving the shortcut to the search matters. The
// walk must take the plain walk's every decision.
TEST(REUtilsTriangulation, MatchesPlainWalkOnNearlyConvexRings) {
  std::mt19937 rng(1600);
  struct Case {
    int n;
    float rx, ry, cx, cy;
    int steps;
  } cases[] = {
      {15000, 120, 120, 0, 0, 0},     {16000, 120, 120, 0, 0, 0}, {20000, 120, 120, 0, 0, 0},
      {25000, 120, 120, 0, 0, 0},     {20000, 180, 90, 0, 0, 0},  {18000, 120, 120, 3000, -2000, 0},
      {16000, 30, 30, 0.5f, 0.5f, 0}, {3000, 120, 120, 0, 0, 3},  {6000, 40, 25, 800, 900, 2}};
  for (const Case& c : cases) {
    std::vector<Pt> ring = nudged(rng, smoothRing(rng, c.n, c.rx, c.ry, 0, c.cx, c.cy), c.steps);
    int start = static_cast<int>(rng() % c.n);
    std::rotate(ring.begin(), ring.begin() + start, ring.end());
    expectMatchesPlainWalk(ring, false,
                           std::to_string(c.n) + " vertices, " + std::to_string(c.rx) + " x " +
                               std::to_string(c.ry) + " m, nudged " + std::to_string(c.steps));
    if (::testing::Test::HasFatalFailure()) return;
  }
  struct Arc {
    int n;
    double step, curve, x0, y0;
    int steps;
  } arcs[] = {{1000, 20, 2e-7, 0, 3e4, 2}, {4001, 1, 1, 0, 0, 1}, {2000, 8, 2e-5, 4096, 4096, 3}};
  for (const Arc& c : arcs) {
    std::vector<Pt> arc;
    for (int i = 0; i < c.n; ++i) {
      double x = (i - c.n / 2) * c.step;
      arc.push_back({static_cast<float>(c.x0 + x), static_cast<float>(c.y0 - c.curve * x * x)});
    }
    arc = nudged(rng, arc, c.steps);
    expectMatchesPlainWalk(
        arc, false, std::to_string(c.n) + " vertices on an arc, nudged " + std::to_string(c.steps));
    if (::testing::Test::HasFatalFailure()) return;
  }
  // A flat arc whose walk starts at its right end, so the first candidate
  // spans the arc, with one point pulled in just across that candidate's
  // diagonal: the points next to the diagonal's ends lie beyond it, the
  // pulled-in one inside, by less than what leaves it out of the convex rest.
  struct Dent {
    int n, at;
    double step, curve, x0, y0, depth;
  } dents[] = {{1000, 4, 1, 1e-7, 0, 0, 1e-5},
               {1000, 9, 1, 1e-7, 0, 0, 1e-5},
               {2000, 5, 0.5, 4e-7, 3000, -200, 2e-5},
               {1200, 1196, 1, 1e-7, 0, 0, 1e-5}};
  for (const Dent& c : dents) {
    std::vector<Pt> ring;
    for (int i = -1; i < c.n - 1; ++i) {
      double x = ((i + c.n) % c.n - c.n / 2) * c.step;
      ring.push_back({static_cast<float>(c.x0 + x), static_cast<float>(c.y0 - c.curve * x * x)});
    }
    // Across the line from vertex 2 to vertex 0, the first diagonal.
    double u = (double(ring[c.at].x) - ring[2].x) / (double(ring[0].x) - ring[2].x);
    ring[c.at].y = static_cast<float>(ring[2].y + u * (double(ring[0].y) - ring[2].y) - c.depth);
    expectMatchesPlainWalk(
        ring, true,
        std::to_string(c.n) + " vertices on an arc, vertex " + std::to_string(c.at) + " pulled in");
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The point a + s (b - a), moved by up to two float steps in x and y.
Pt nudgedAlong(std::mt19937& rng, const Pt& a, const Pt& b, double s) {
  float x = static_cast<float>(a.x + s * (double(b.x) - a.x));
  float y = static_cast<float>(a.y + s * (double(b.y) - a.y));
  float nx = nudgedValue(rng, x, 2);
  return {nx, nudgedValue(rng, y, 2)};
}

// Long, thin rings like an atrium or the walkway round it, and round halls,
// whose walk ends with a fan of hundreds of ears around one vertex, each a
// long thin triangle across the ring. Then round rings whose walk fans
// around vertex 0 over most of the ring (a notch near the end keeps them
// from being convex), followed by a tail of points by vertex 0 (the rings
// are no longer simple): on the fan's diagonals from it within a metre of
// it, and on their extensions behind it, nudged by a float step or two,
// where the inside test's rounding decides.
TEST(REUtilsTriangulation, MatchesPlainWalkOnLongFansAroundOneApex) {
  std::mt19937 rng(5150);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Case {
    int n;
    float rx, ry, wobble, cx, cy;
  } cases[] = {{2000, 530, 27, 0.002f, 0, 1287},
               {1000, 535, 31, 0.004f, 0, 1290},
               {600, 180, 90, 0.02f, 0, 0},
               {1500, 60, 4, 0.01f, 2500, -1800},
               {800, 1.5f, 0.4f, 0.01f, 0.25f, 0.5f}};
  for (const Case& c : cases) {
    std::vector<Pt> ring = smoothRing(rng, c.n, c.rx, c.ry, c.wobble, c.cx, c.cy);
    std::string what = std::to_string(c.n) + " vertices, " + std::to_string(c.rx) + " x " +
                       std::to_string(c.ry) + " m";
    std::vector<unsigned short> fast;
    expectMatchesPlainWalk(ring, true, what, 0, &fast);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const Case& c : cases) {
    std::vector<Pt> ring = smoothRing(rng, c.n, c.rx, c.ry, 0, c.cx, c.cy);
    int notch = c.n - c.n / 16;
    ring[notch] = nudgedAlong(rng, {c.cx, c.cy}, ring[notch], 0.9);
    Pt a = ring[0];
    for (int i = c.n / 4; i < notch; i += c.n / 16 + static_cast<int>(rng() % 8)) {
      ring.push_back(nudgedAlong(rng, a, ring[i], std::pow(10, -6 + 3 * unit(rng))));
      ring.push_back(nudgedAlong(rng, a, ring[i], -std::pow(10, -4 + 3 * unit(rng))));
    }
    std::string what = std::to_string(c.n) + " vertices, " + std::to_string(c.rx) + " x " +
                       std::to_string(c.ry) + " m, with a tail by vertex 0";
    expectMatchesPlainWalk(ring, false, what);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The cliff at about 16,000 points, without timing it: on the benchmark's
// convex ring (and others like it) the walk's work grows linearly from
// 5,000 points, where the ring is strictly convex in float, to 25,000, where
// hundreds of its corners round to straight or left (the whole ring went to
// the inside search from 16,000 points on, 14 times the time).
TEST(REUtilsTriangulation, WorkOnLargeRoundRingsGrowsLinearly) {
  struct Shape {
    float rx, ry, cx, cy;
  } shapes[] = {{120, 120, 0, 0}, {180, 90, 0, 0}, {60, 60, 500, 300}};
  const int sizes[] = {5000, 15000, 16000, 20000, 25000};
  std::mt19937 rng(2000);
  for (const Shape& c : shapes) {
    double first = 0;
    for (int n : sizes) {
      std::vector<IMVertex> v = makeRing(smoothRing(rng, n, c.rx, c.ry, 0, c.cx, c.cy));
      std::vector<unsigned short> idx = triangulate(v);
      double work = static_cast<double>(REUtils::lastTriangulationWork());
      ASSERT_GT(work, 0) << n;
      EXPECT_GE(idx.size(), 3u * (n / 2)) << n;
      if (n == sizes[0]) first = work;
      EXPECT_LE(work / first, 1.5 * n / sizes[0])
          << "work " << first << " at " << sizes[0] << " vertices, " << work << " at " << n
          << " on " << c.rx << " x " << c.ry << " m";
    }
  }
}

// Outlines of floors, shops and extension areas come either way round:
// triangulationAnyWinding fills the inside of each, as the clockwise walk
// does, at the sizes of a kiosk, a shop and a hall, near the origin and far
// from it (counter-clockwise, the plain walk fills a concave ring's outside).
TEST(REUtilsTriangulation, EitherWindingFillsOnlyTheInsideAtEveryScale) {
  std::mt19937 rng(1707);
  const std::vector<std::pair<const char*, std::vector<Pt>>> shapes = {
      {"L", {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}},
      {"U", {{0, 0}, {0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 3}, {3, 3}, {3, 0}}},
      {"arrow", {{0, 0}, {2, 3}, {4, 0}, {2, 1}}},
      {"star", starRing(rng, 40, 3, 0, 0)},
      {"large star", starRing(rng, 700, 3, 0, 0)},
      {"wobbly hall", smoothRing(rng, 900, 3, 2, 0.05f, 0, 0)}};
  for (const auto& shape : shapes) {
    for (float scale : {0.4f, 5.0f, 60.0f}) {
      for (float offset : {0.0f, 20000.0f}) {
        std::vector<Pt> ring;
        for (const Pt& q : shape.second) {
          ring.push_back({offset + scale * q.x, -offset / 2 + scale * q.y});
        }
        std::string what = std::string(shape.first) + " x" + std::to_string(scale) + " at " +
                           std::to_string(offset);
        std::vector<IMVertex> v = makeRing(ring, 40);
        std::vector<Dropped> dropped;
        std::vector<unsigned short> want = referenceTriangulation(v, &dropped);
        for (int turn = 0; turn < 2; ++turn) {
          std::vector<IMVertex> given = turn == 0 ? v : reversed(v);
          std::vector<unsigned short> got(3 * given.size());
          got.resize(REUtils::triangulationAnyWinding(given.data(), static_cast<int>(given.size()),
                                                      got.data()));
          SCOPED_TRACE(what + (turn == 0 ? ", clockwise" : ", counter-clockwise"));
          EXPECT_EQ(got, want);
          expectInsideRing(ring, got, 40, dropped);
        }
      }
    }
  }
}

// Below the degenerate area a ring gets no triangles, either way round.
TEST(REUtilsTriangulation, EitherWindingDropsA5CentimetreSquare) {
  std::vector<IMVertex> v = makeRing({{0, 0}, {0, 0.05f}, {0.05f, 0.05f}, {0.05f, 0}});
  unsigned short out[6];
  EXPECT_EQ(REUtils::triangulationAnyWinding(v.data(), 4, out), 0);
  std::vector<IMVertex> back = reversed(v);
  EXPECT_EQ(REUtils::triangulationAnyWinding(back.data(), 4, out), 0);
}

// A fill splits the triangle whose edge runs past a vertex the walk dropped
// after using it (the base of a comb once its teeth are cut, the points
// along the sides of a dense outline): no edge of the fill passes through a
// vertex of it, the fill still lies inside the ring and covers it, and the
// walk's other triangles stay as they are. Either winding.
TEST(REUtilsTriangulation, FillLeavesNoVertexOnAnotherTrianglesEdge) {
  std::mt19937 rng(5);
  std::vector<std::pair<std::string, std::vector<Pt>>> rings = {
      {"comb", kRings[8].ring},
      {"dense rectangle", denseRectangleRing(rng, 60, 40, 25, 0, 0, 0)},
      {"far dense rectangle", denseRectangleRing(rng, 40, 30, 12, 5000, 2000, 0)}};
  std::vector<Pt> longComb = {{0, 0}};
  for (int t = 0; t < 300; ++t) {
    longComb.push_back({3.0f * t, 20});
    longComb.push_back({3.0f * t + 2, 20});
    longComb.push_back({3.0f * t + 2, 2});
    longComb.push_back({3.0f * t + 3, 2});
  }
  longComb.back() = {900, 0};
  rings.push_back({"long comb", longComb});
  for (const auto& named : rings) {
    const std::vector<Pt>& ring = named.second;
    std::vector<IMVertex> v = makeRing(ring, 7);
    std::vector<Dropped> dropped;
    std::vector<unsigned short> walk = referenceTriangulation(v, &dropped);
    for (int turn = 0; turn < 2; ++turn) {
      SCOPED_TRACE(named.first + (turn == 0 ? "" : ", counter-clockwise"));
      std::vector<IMVertex> given = turn == 0 ? v : reversed(v);
      std::vector<unsigned short> fill(3 * given.size());
      fill.resize(
          REUtils::triangulationFill(given.data(), static_cast<int>(given.size()), fill.data()));
      expectInsideRing(ring, fill, 7, dropped);
      std::set<int> corners(fill.begin(), fill.end());
      for (size_t t = 0; t < fill.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
          const Pt& a = ring[fill[t + e] - 7];
          const Pt& b = ring[fill[t + (e + 1) % 3] - 7];
          for (int c : corners) {
            const Pt& m = ring[c - 7];
            if ((m.x == a.x && m.y == a.y) || (m.x == b.x && m.y == b.y)) continue;
            double along = (double(m.x) - a.x) * (double(b.x) - a.x) +
                           (double(m.y) - a.y) * (double(b.y) - a.y);
            double length2 = (double(b.x) - a.x) * (double(b.x) - a.x) +
                             (double(b.y) - a.y) * (double(b.y) - a.y);
            EXPECT_FALSE(triangleArea(a, m, b) == 0 && along > 0 && along < length2)
                << "vertex (" << m.x << ", " << m.y << ") lies on the edge (" << a.x << ", " << a.y
                << ") - (" << b.x << ", " << b.y << ")";
          }
        }
      }
      // Every triangle of the walk is kept but those split, one for each
      // vertex the walk dropped.
      std::multiset<std::vector<unsigned short>> kept;
      for (size_t t = 0; t < fill.size(); t += 3) kept.insert({fill[t], fill[t + 1], fill[t + 2]});
      size_t unchanged = 0;
      for (size_t t = 0; t < walk.size(); t += 3) {
        unchanged += kept.count({walk[t], walk[t + 1], walk[t + 2]}) > 0;
      }
      EXPECT_GE(unchanged + dropped.size(), walk.size() / 3);
      if (named.first.find("comb") != std::string::npos) {
        EXPECT_GT(fill.size(), walk.size()) << "the comb's base has junctions to split";
      }
      EXPECT_LE(fill.size(), 3 * (ring.size() - 2));
    }
  }
}

TEST(REUtilsTriangulation, MatchesPlainWalkOnRandomRings) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 120; ++round) {
    int n = 3 + static_cast<int>(rng() % 260);
    std::vector<Pt> ring;
    switch (round % 5) {
      case 0:
        ring = starRing(rng, n, 50, 0, 0);
        break;
      case 1:
        ring = starRing(rng, n, 400, 5000, 5000);
        break;
      case 2:
        ring = randomRing(rng, n, 30);
        break;
      case 3:
        ring = gridRing(rng, n);
        break;
      default:
        ring = wobblyWallRing(rng, n);
        break;
    }
    std::vector<unsigned short> fast;
    expectMatchesPlainWalk(
        ring, false,
        std::string("round ") + std::to_string(round) + ", " + std::to_string(n) + " vertices", 3,
        &fast);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

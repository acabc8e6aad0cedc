// The minimum-area rectangle around a point set, aligned with one of the
// polygon's edges, in O(n log n). The extremes of the points along any
// direction are extremes of their convex hull, and as the direction turns the
// hull vertex that holds each extreme only moves forward round the hull. So
// the edge directions are sorted by angle and four calipers (ahead, behind,
// left, right of the edge) go round the hull once, instead of projecting
// every point on every edge. Shop outlines of a few dozen points are
// projected directly, which costs less there than sorting and the hull.
#include <math.h>

#include <algorithm>
#include <vector>

#include "REUtils.h"

namespace IndoorMap {

namespace {

const float kFloatMax = 3.4028235e38f;
// Outlines up to this many points are fitted by projecting every point on
// every edge (the two ways cross at about 24 to 40 points).
const int kDirectFit = 32;

// No edge gives a direction (every point is the same): the rectangle
// shrinks to the point.
float shrinkToPoint(const IMVector3X<double>& p, IMVector3X<double>* rect) {
  for (int k = 0; k < 4; ++k) rect[k] = p;
  return 0;
}

struct Point2 {
  double x, y;
};

bool lessXY(const Point2& a, const Point2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

double cross(const Point2& o, const Point2& a, const Point2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Convex hull, counter-clockwise, without repeated or collinear vertices
// (monotone chain). One vertex when every point is the same.
std::vector<Point2> convexHull(const IMVector3X<double>* pts, int n) {
  std::vector<Point2> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) p[i] = Point2{pts[i].x, pts[i].y};
  std::sort(p.begin(), p.end(), lessXY);
  p.erase(std::unique(p.begin(), p.end(),
                      [](const Point2& a, const Point2& b) { return a.x == b.x && a.y == b.y; }),
          p.end());
  if (p.size() < 3) return p;
  std::vector<Point2> hull(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  for (size_t i = p.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
    hull[k++] = p[i - 1];
  }
  hull.resize(k - 1);  // the last vertex repeats the first
  return hull;
}

// The hull vertex farthest along a direction that turns counter-clockwise
// from call to call: it only moves forward, so all calls together cost one
// trip round the hull.
class Caliper {
 public:
  explicit Caliper(const std::vector<Point2>& hull) : mHull(hull), mAt(0), mStarted(false) {}

  const Point2& farthest(double dx, double dy) {
    size_t n = mHull.size();
    if (!mStarted) {
      // The first direction is searched in full.
      mStarted = true;
      for (size_t i = 1; i < n; ++i)
        if (along(i, dx, dy) > along(mAt, dx, dy)) mAt = i;
      return mHull[mAt];
    }
    for (size_t steps = 0; steps < n; ++steps) {
      size_t next = mAt + 1 == n ? 0 : mAt + 1;
      if (!(along(next, dx, dy) > along(mAt, dx, dy))) break;
      mAt = next;
    }
    return mHull[mAt];
  }

 private:
  double along(size_t i, double dx, double dy) const { return mHull[i].x * dx + mHull[i].y * dy; }

  const std::vector<Point2>& mHull;
  size_t mAt;
  bool mStarted;
};

// One candidate: the edge ending at point `end`, its unit direction and the
// extents of the points along it (a) and across it (b), from its start.
struct EdgeFit {
  int end;
  double angle;
  double ux, uy;
  double minA, maxA, minB, maxB;
  float area() const { return static_cast<float>((maxA - minA) * (maxB - minB)); }
};

IMVector3X<double> corner(double cx, double cy, double z, double ha, double hb, const EdgeFit& e) {
  return IMVector3X<double>(cx + ha * e.ux - hb * e.uy, cy + ha * e.uy + hb * e.ux, z);
}

// One candidate per edge of non-zero length, in the polygon's order; the
// number written to edges (which has room for n). Only the calipers need
// the edges' angles.
int collectEdges(const IMVector3X<double>* pts, int n, bool angles, EdgeFit* edges) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const IMVector3X<double>& o = pts[i == 0 ? n - 1 : i - 1];
    double ex = pts[i].x - o.x, ey = pts[i].y - o.y;
    double len = sqrt(ex * ex + ey * ey);
    // A repeated point gives no direction to align with.
    if (!(len > 0)) continue;
    EdgeFit e = {i, angles ? atan2(ey, ex) : 0, ex / len, ey / len, 0, 0, 0, 0};
    edges[count++] = e;
  }
  return count;
}

// The extents of every candidate from every point.
void fitDirect(const IMVector3X<double>* pts, int n, EdgeFit* edges, int count) {
  for (int k = 0; k < count; ++k) {
    EdgeFit& e = edges[k];
    const IMVector3X<double>& o = pts[e.end == 0 ? n - 1 : e.end - 1];
    for (int i = 0; i < n; ++i) {
      double dx = pts[i].x - o.x, dy = pts[i].y - o.y;
      double a = dx * e.ux + dy * e.uy, b = dy * e.ux - dx * e.uy;
      e.minA = a < e.minA ? a : e.minA;
      e.maxA = a > e.maxA ? a : e.maxA;
      e.minB = b < e.minB ? b : e.minB;
      e.maxB = b > e.maxB ? b : e.maxB;
    }
  }
}

// The extents of every candidate from the hull, visiting the directions by
// angle so that the calipers only move forward.
void fitByCalipers(const IMVector3X<double>* pts, int n, EdgeFit* edges, int count) {
  std::vector<Point2> hull = convexHull(pts, n);
  std::vector<int> byAngle(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) byAngle[i] = i;
  std::sort(byAngle.begin(), byAngle.end(),
            [edges](int a, int b) { return edges[a].angle < edges[b].angle; });
  Caliper ahead(hull), left(hull), behind(hull), right(hull);
  for (int k : byAngle) {
    EdgeFit& e = edges[k];
    const IMVector3X<double>& o = pts[e.end == 0 ? n - 1 : e.end - 1];
    double vx = -e.uy, vy = e.ux;
    const Point2& a1 = ahead.farthest(e.ux, e.uy);
    const Point2& a0 = behind.farthest(-e.ux, -e.uy);
    const Point2& b1 = left.farthest(vx, vy);
    const Point2& b0 = right.farthest(-vx, -vy);
    e.maxA = (a1.x - o.x) * e.ux + (a1.y - o.y) * e.uy;
    e.minA = (a0.x - o.x) * e.ux + (a0.y - o.y) * e.uy;
    e.maxB = (b1.x - o.x) * vx + (b1.y - o.y) * vy;
    e.minB = (b0.x - o.x) * vx + (b0.y - o.y) * vy;
  }
}

// The smallest area wins; among equal ones the first edge of the polygon,
// compared in float like the areas callers see. Areas that overflow the
// float range never win.
float pickBest(const IMVector3X<double>* pts, int n, const EdgeFit* edges, int count,
               IMVector3X<double>* rect) {
  const EdgeFit* best = nullptr;
  float bestArea = kFloatMax;
  for (int k = 0; k < count; ++k) {
    if (!(edges[k].area() < bestArea)) continue;
    best = &edges[k];
    bestArea = edges[k].area();
  }
  if (best == nullptr) return shrinkToPoint(pts[0], rect);
  const IMVector3X<double>& o = pts[best->end == 0 ? n - 1 : best->end - 1];
  double midA = (best->maxA + best->minA) / 2, midB = (best->maxB + best->minB) / 2;
  double cx = o.x + midA * best->ux - midB * best->uy;
  double cy = o.y + midA * best->uy + midB * best->ux;
  double ha = (best->maxA - best->minA) / 2, hb = (best->maxB - best->minB) / 2;
  rect[0] = corner(cx, cy, o.z, ha, hb, *best);
  rect[1] = corner(cx, cy, o.z, ha, -hb, *best);
  rect[2] = corner(cx, cy, o.z, -ha, -hb, *best);
  rect[3] = corner(cx, cy, o.z, -ha, hb, *best);
  return bestArea;
}

}  // namespace

float REUtils::MinAreaRec(const IMVector3X<double>* pts, int n, IMVector3X<double>* rect) {
  if (pts == nullptr || rect == nullptr || n <= 0) return 0;
  if (n <= kDirectFit) {
    EdgeFit edges[kDirectFit];
    int count = collectEdges(pts, n, false, edges);
    if (count == 0) return shrinkToPoint(pts[0], rect);
    fitDirect(pts, n, edges, count);
    return pickBest(pts, n, edges, count, rect);
  }
  std::vector<EdgeFit> edges(static_cast<size_t>(n));
  int count = collectEdges(pts, n, true, edges.data());
  if (count == 0) return shrinkToPoint(pts[0], rect);
  fitByCalipers(pts, n, edges.data(), count);
  return pickBest(pts, n, edges.data(), count, rect);
}

}  // namespace IndoorMap

#include "Rings.h"

#include <algorithm>
#include <cmath>

namespace imdf {

namespace {

bool samePoint(const imbwriter::Point& a, const imbwriter::Point& b) {
  return a.dx == b.dx && a.dy == b.dy;
}

// Cross product of (b - a) and (c - a), in doubles: offsets span up to 2^32
// and their products would overflow 64-bit integers only barely, but doubles
// keep the code simple and are exact far beyond building sizes.
double cross(const imbwriter::Point& a, const imbwriter::Point& b, const imbwriter::Point& c) {
  return (static_cast<double>(b.dx) - a.dx) * (static_cast<double>(c.dy) - a.dy) -
         (static_cast<double>(b.dy) - a.dy) * (static_cast<double>(c.dx) - a.dx);
}

}  // namespace

double signedArea2(const imbwriter::Ring& ring) {
  double sum = 0.0;
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    const imbwriter::Point& p = ring[i];
    const imbwriter::Point& q = ring[(i + 1) % n];
    sum += static_cast<double>(p.dx) * q.dy - static_cast<double>(q.dx) * p.dy;
  }
  return sum;
}

RingCheck normaliseRing(imbwriter::Ring& ring, bool* reversed) {
  if (reversed != nullptr) *reversed = false;
  imbwriter::Ring open;
  for (const imbwriter::Point& p : ring) {
    if (open.empty() || !samePoint(open.back(), p)) open.push_back(p);
  }
  // The closing point is added back below; a ring given closed or open
  // ends up the same.
  while (open.size() > 1 && samePoint(open.front(), open.back())) open.pop_back();
  if (open.size() < 3) {
    ring = open;
    return RingCheck::kTooFewPoints;
  }
  const double area = signedArea2(open);
  if (area > 0) {
    std::reverse(open.begin(), open.end());
    if (reversed != nullptr) *reversed = true;
  }
  open.push_back(open.front());
  ring = open;
  return area == 0 ? RingCheck::kNoArea : RingCheck::kOk;
}

imbwriter::Ring convexHull(std::vector<imbwriter::Point> points) {
  std::sort(points.begin(), points.end(), [](const imbwriter::Point& a, const imbwriter::Point& b) {
    return a.dx != b.dx ? a.dx < b.dx : a.dy < b.dy;
  });
  points.erase(std::unique(points.begin(), points.end(), samePoint), points.end());
  if (points.size() < 3) return {};
  // Monotone chain; keeping only right turns walks the hull clockwise.
  imbwriter::Ring hull(2 * points.size());
  size_t k = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) >= 0) --k;
    hull[k++] = points[i];
  }
  for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) >= 0) --k;
    hull[k++] = points[i - 1];
  }
  hull.resize(k);  // the last point is the first again: the ring is closed
  if (hull.size() < 4) return {};
  return hull;
}

imbwriter::Point pointHalfwayAlong(const std::vector<imbwriter::Point>& line, double xScale) {
  if (line.empty()) return {};
  std::vector<double> lengths;
  double total = 0.0;
  for (size_t i = 1; i < line.size(); ++i) {
    const double x = (static_cast<double>(line[i].dx) - line[i - 1].dx) * xScale;
    const double y = static_cast<double>(line[i].dy) - line[i - 1].dy;
    lengths.push_back(std::sqrt(x * x + y * y));
    total += lengths.back();
  }
  if (total == 0.0) return line.front();
  double remaining = total / 2.0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (remaining <= lengths[i] && lengths[i] > 0.0) {
      const double t = remaining / lengths[i];
      const imbwriter::Point& a = line[i];
      const imbwriter::Point& b = line[i + 1];
      return {static_cast<int32_t>(std::llround(a.dx + t * (static_cast<double>(b.dx) - a.dx))),
              static_cast<int32_t>(std::llround(a.dy + t * (static_cast<double>(b.dy) - a.dy)))};
    }
    remaining -= lengths[i];
  }
  return line.back();
}

bool pointInRing(const imbwriter::Point& point, const imbwriter::Ring& ring) {
  bool inside = false;
  const double px = point.dx;
  const double py = point.dy;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double xi = ring[i].dx, yi = ring[i].dy, xj = ring[j].dx, yj = ring[j].dy;
    // On an edge counts as inside: a door on the wall, a vertex shared with it.
    const double cross = (xj - xi) * (py - yi) - (yj - yi) * (px - xi);
    if (cross == 0 && px >= std::min(xi, xj) && px <= std::max(xi, xj) && py >= std::min(yi, yj) &&
        py <= std::max(yi, yj)) {
      return true;
    }
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

bool ringInsideRing(const imbwriter::Ring& inner, const imbwriter::Ring& outer) {
  if (inner.empty() || outer.size() < 3) return false;
  // The closing point repeats the first: count it once.
  const size_t n =
      inner.size() > 1 && samePoint(inner.front(), inner.back()) ? inner.size() - 1 : inner.size();
  size_t in = 0;
  for (size_t i = 0; i < n; ++i) in += pointInRing(inner[i], outer) ? 1 : 0;
  return 2 * in > n;
}

double distanceToBoundary(const imbwriter::Point& point, const imbwriter::Ring& ring,
                          double xScale) {
  double best = HUGE_VAL;
  const double px = point.dx * xScale;
  const double py = point.dy;
  for (size_t i = 1; i < ring.size(); ++i) {
    const double ax = ring[i - 1].dx * xScale, ay = ring[i - 1].dy;
    const double bx = ring[i].dx * xScale, by = ring[i].dy;
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    best = std::min(best, std::hypot(px - (ax + t * dx), py - (ay + t * dy)));
  }
  return best;
}

}  // namespace imdf

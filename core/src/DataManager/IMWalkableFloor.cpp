#include "IMWalkableFloor.h"

#include <algorithm>
#include <cmath>

namespace IMData {

namespace {

// sqrt of the squares: std::hypot's care for overflow cost a third of the
// graph build, and building coordinates are metres.
double hypotFast(double x, double y) { return std::sqrt(x * x + y * y); }

// Corner points sit this much beyond the clearance, so that a corner is
// strictly outside its own grown shop and never on a boundary.
const double kCornerMargin = 1.02;
// A miter longer than this many clearances is cut back (very sharp corners).
const double kMaxMiter = 4.0;
// Grid cells hold about this many edges on average.
const double kEdgesPerCell = 4.0;
// Caps the target from which the cell size is derived; rounding columns and rows up afterwards can
// take the grid above it.
const int kMaxCells = 1 << 20;

// Twice the signed area of triangle o, a, b: positive when b lies left of the line from o to a.
// With o (0,0), a (1,0) and b (0,1) it gives 1.
double cross(IMWayPoint o, IMWayPoint a, IMWayPoint b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Shoelace sum, positive for a counter-clockwise ring. The square (0,0), (1,0), (1,1), (0,1) adds
// up 0 + 1 + 1 + 0 = 2 and returns 1.
double signedArea(const std::vector<IMWayPoint>& ring) {
  double area = 0;
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    const IMWayPoint& a = ring[i];
    const IMWayPoint& b = ring[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  return area / 2;
}

IMWayPoint lerp(IMWayPoint a, IMWayPoint b, double t) {
  return IMWayPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double distance(IMWayPoint a, IMWayPoint b) { return hypotFast(b.x - a.x, b.y - a.y); }

// Projects p onto the line and clamps the fraction to 0..1, so a point beyond an end maps to that
// end. A zero-length segment returns a before the division.
IMWayPoint closestOnSegment(IMWayPoint p, IMWayPoint a, IMWayPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  if (len2 <= 0) return a;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  t = std::max(0.0, std::min(1.0, t));
  return IMWayPoint{a.x + dx * t, a.y + dy * t};
}

// Outward miter offset of vertex i of a counter-clockwise ring.
IMWayPoint miter(const std::vector<IMWayPoint>& ring, size_t i, double by) {
  const size_t n = ring.size();
  const IMWayPoint& p = ring[(i + n - 1) % n];
  const IMWayPoint& v = ring[i];
  const IMWayPoint& q = ring[(i + 1) % n];
  // Both lengths are divisors, so neighbouring vertices must differ; normalised() makes sure of
  // that for stored rings.
  const double l1 = distance(p, v), l2 = distance(v, q);
  // Outward normals of a counter-clockwise ring point to the right of travel.
  const double n1x = (v.y - p.y) / l1, n1y = -(v.x - p.x) / l1;
  const double n2x = (q.y - v.y) / l2, n2y = -(q.x - v.x) / l2;
  double sx = n1x + n2x, sy = n1y + n2y;
  const double dot = n1x * n2x + n1y * n2y;
  // Two unit normals add up to a vector of length sqrt(2 * (1 + dot)), so this factor puts the new
  // vertex exactly `by` away from both edge lines. At a square corner dot is 0, and with by = 0.3
  // the vertex moves 0.3 along each normal, about 0.42 in all.
  double scale = by / std::max(1.0 + dot, 1e-9);
  const double len = hypotFast(sx, sy) * scale;
  // The offset grows without limit as a corner sharpens. Past the limit (4 * 0.3 = 1.2 m at the
  // plain clearance) the direction is kept and only the length is cut.
  if (len > kMaxMiter * by || !std::isfinite(len)) {
    const double s = hypotFast(sx, sy);
    if (s < 1e-12) {
      // A spike folding back on itself: step out along the first normal.
      sx = n1x;
      sy = n1y;
      scale = by;
    } else {
      scale = kMaxMiter * by / s;
    }
  }
  return IMWayPoint{v.x + sx * scale, v.y + sy * scale};
}

}  // namespace

// An empty result means the ring is rejected, and addRegion() and addShop() test for exactly that.
// One non-finite coordinate rejects the whole ring.
std::vector<IMWayPoint> IMWalkableFloor::normalised(const std::vector<IMWayPoint>& ring) {
  std::vector<IMWayPoint> out;
  for (const IMWayPoint& p : ring) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::vector<IMWayPoint>();
    // Only exact repeats are dropped; they would become zero-length edges, which have no normal
    // for miter() to use.
    if (!out.empty() && out.back().x == p.x && out.back().y == p.y) continue;
    out.push_back(p);
  }
  // The edge from the last vertex back to the first is implied by the modulo indexing, so an
  // explicit closing point would be a repeat as well.
  while (out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y) {
    out.pop_back();
  }
  // Points on one line enclose no area and have no direction of travel, so they are rejected along
  // with rings that are too short.
  if (out.size() < 3 || std::fabs(signedArea(out)) < 1e-9) return std::vector<IMWayPoint>();
  if (signedArea(out) < 0) std::reverse(out.begin(), out.end());
  return out;
}

// Yields one vertex per input vertex, in the same order. corners() relies on this when it looks up
// the grown neighbours of vertex i by index.
std::vector<IMWayPoint> IMWalkableFloor::grown(const std::vector<IMWayPoint>& ring, double by) {
  std::vector<IMWayPoint> out(ring.size());
  for (size_t i = 0; i < ring.size(); ++i) out[i] = miter(ring, i, by);
  return out;
}

IMWalkableFloor::Box IMWalkableFloor::boxOf(const std::vector<IMWayPoint>& ring) {
  Box b{1e300, 1e300, -1e300, -1e300};
  for (const IMWayPoint& p : ring) {
    b.left = std::min(b.left, p.x);
    b.right = std::max(b.right, p.x);
    b.bottom = std::min(b.bottom, p.y);
    b.top = std::max(b.top, p.y);
  }
  return b;
}

// Non-zero winding: a grown ring may fold over itself at a narrow notch, and
// the fold still belongs to the shop.
bool IMWalkableFloor::windingInside(const std::vector<IMWayPoint>& ring, IMWayPoint p) {
  // Counts the edges that pass p's height to the right of p: plus one going up, minus one going
  // down.
  int winding = 0;
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    const IMWayPoint& a = ring[i];
    const IMWayPoint& b = ring[(i + 1) % n];
    // One end is compared with <= and the other with >, so a vertex exactly at p's height is
    // counted for one of its two edges and not for both.
    if (a.y <= p.y) {
      if (b.y > p.y && cross(a, b, p) > 0) ++winding;
    } else if (b.y <= p.y && cross(a, b, p) < 0) {
      --winding;
    }
  }
  return winding != 0;
}

void IMWalkableFloor::addRegion(const std::vector<IMWayPoint>& ring) {
  std::vector<IMWayPoint> r = normalised(ring);
  if (r.empty()) return;
  // Box and ring are pushed together because inRegions() pairs them by index.
  mRegionBoxes.push_back(boxOf(r));
  mRegions.push_back(std::move(r));
}

// A rejected ring takes no index, so the numbers stay dense and match the order of the accepted
// shops.
int IMWalkableFloor::addShop(const std::vector<IMWayPoint>& ring) {
  std::vector<IMWayPoint> r = normalised(ring);
  if (r.empty()) return -1;
  mShops.push_back(std::move(r));
  return static_cast<int>(mShops.size()) - 1;
}

void IMWalkableFloor::addEdgesOf(const std::vector<IMWayPoint>& ring) {
  for (size_t i = 0, n = ring.size(); i < n; ++i)
    mEdges.push_back(Edge{ring[i], ring[(i + 1) % n]});
}

// Coordinates beyond the grid fall into the border column. Filling and lookup clamp alike, so a
// shop reaching past the regions is still found in the border cells.
int IMWalkableFloor::cellX(double x) const {
  int c = static_cast<int>(std::floor((x - mLeft) / mCell));
  return std::max(0, std::min(mColumns - 1, c));
}

int IMWalkableFloor::cellY(double y) const {
  int c = static_cast<int>(std::floor((y - mBottom) / mCell));
  return std::max(0, std::min(mRows - 1, c));
}

void IMWalkableFloor::finish() {
  mGrown.clear();
  mGrownBoxes.clear();
  mEdges.clear();
  for (const std::vector<IMWayPoint>& r : mRegions) addEdgesOf(r);
  mRegionEdges = mEdges.size();
  mShopAreas.clear();
  for (const std::vector<IMWayPoint>& s : mShops) {
    mShopAreas.push_back(signedArea(s));
    mGrown.push_back(grown(s, kClearance));
    mGrownBoxes.push_back(boxOf(mGrown.back()));
    addEdgesOf(mGrown.back());
  }
  double left, bottom, right, top;
  bounds(left, bottom, right, top);
  if (mRegions.empty()) left = bottom = 0, right = top = 1;
  const double width = std::max(right - left, 1.0), height = std::max(top - bottom, 1.0);
  const double cells = std::min<double>(kMaxCells, std::max(1.0, mEdges.size() / kEdgesPerCell));
  mCell = std::max(std::sqrt(width * height / cells), 0.5);
  mLeft = left;
  mBottom = bottom;
  mColumns = std::max(1, static_cast<int>(std::ceil(width / mCell)));
  mRows = std::max(1, static_cast<int>(std::ceil(height / mCell)));
  mCellEdges.assign(static_cast<size_t>(mColumns) * mRows, std::vector<int>());
  mCellShops.assign(mCellEdges.size(), std::vector<int>());
  for (size_t e = 0; e < mEdges.size(); ++e) {
    const Edge& edge = mEdges[e];
    const int x0 = cellX(std::min(edge.a.x, edge.b.x)), x1 = cellX(std::max(edge.a.x, edge.b.x));
    const int y0 = cellY(std::min(edge.a.y, edge.b.y)), y1 = cellY(std::max(edge.a.y, edge.b.y));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) mCellEdges[cellIndex(x, y)].push_back(static_cast<int>(e));
    }
  }
  for (size_t s = 0; s < mGrownBoxes.size(); ++s) {
    const Box& b = mGrownBoxes[s];
    for (int y = cellY(b.bottom); y <= cellY(b.top); ++y) {
      for (int x = cellX(b.left); x <= cellX(b.right); ++x) {
        mCellShops[cellIndex(x, y)].push_back(static_cast<int>(s));
      }
    }
  }
}

// With no regions the result stays inverted (left 1e300, right -1e300), so callers must expect
// that case.
void IMWalkableFloor::bounds(double& left, double& bottom, double& right, double& top) const {
  left = bottom = 1e300;
  right = top = -1e300;
  for (const Box& b : mRegionBoxes) {
    left = std::min(left, b.left);
    bottom = std::min(bottom, b.bottom);
    right = std::max(right, b.right);
    top = std::max(top, b.top);
  }
}

bool IMWalkableFloor::inRegions(IMWayPoint p) const {
  for (size_t i = 0; i < mRegions.size(); ++i) {
    const Box& b = mRegionBoxes[i];
    if (p.x < b.left || p.x > b.right || p.y < b.bottom || p.y > b.top) continue;
    if (windingInside(mRegions[i], p)) return true;
  }
  return false;
}

bool IMWalkableFloor::inGrownShop(IMWayPoint p) const {
  // The grid is empty until finish() has run; no shop counts as an obstacle before then.
  if (mCellShops.empty()) return false;
  for (int s : mCellShops[cellIndex(cellX(p.x), cellY(p.y))]) {
    const Box& b = mGrownBoxes[s];
    if (p.x <= b.left || p.x >= b.right || p.y <= b.bottom || p.y >= b.top) continue;
    if (windingInside(mGrown[s], p)) return true;
  }
  return false;
}

bool IMWalkableFloor::isFree(IMWayPoint p) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return inRegions(p) && !inGrownShop(p);
}

// Collects candidate edges for a segment, in the order the cells are visited. The buffer is
// cleared first, so callers can reuse it.
void IMWalkableFloor::edgesNear(IMWayPoint a, IMWayPoint b, std::vector<int>& out) const {
  out.clear();
  if (mCellEdges.empty()) return;
  // An edge spans several cells: a per-thread mark per edge keeps it from
  // being listed twice without sorting (queries run on several threads).
  thread_local std::vector<unsigned> marks;
  thread_local unsigned tick = 0;
  if (marks.size() < mEdges.size()) marks.assign(mEdges.size(), 0);
  // A mark counts only if it equals the current tick, so marks left by earlier calls, even for
  // another floor on the same thread, need no clearing. When the counter wraps to 0 old marks
  // could match again, hence the reset.
  if (++tick == 0) {
    std::fill(marks.begin(), marks.end(), 0);
    tick = 1;
  }
  const int x0 = cellX(std::min(a.x, b.x)), x1 = cellX(std::max(a.x, b.x));
  const int y0 = cellY(std::min(a.y, b.y)), y1 = cellY(std::max(a.y, b.y));
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double half = mCell / 2;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // Skip cells the segment's line passes farther from than half a
      // diagonal: a long diagonal segment's box holds many untouched cells.
      const double cx = mLeft + (x + 0.5) * mCell, cy = mBottom + (y + 0.5) * mCell;
      // Both values are distances multiplied by the segment's length, which avoids a square root.
      // For dx = 3, dy = 4 and a 2 m cell, reach is 1 * (3 + 4) = 7, meaning the line may pass up
      // to 7 / 5 = 1.4 m from the centre.
      const double side = dx * (cy - a.y) - dy * (cx - a.x);
      const double reach = half * (std::fabs(dx) + std::fabs(dy));
      if (std::fabs(side) > reach + 1e-9) continue;
      for (int e : mCellEdges[cellIndex(x, y)]) {
        if (marks[e] == tick) continue;
        marks[e] = tick;
        out.push_back(e);
      }
    }
  }
}

// Splits the segment wherever it meets a boundary edge and tests one point
// inside every piece: between two meeting points the segment is wholly on
// one side of every boundary, so that point decides for the piece. A proper
// crossing of a grown shop's edge always enters that shop and ends the test
// early.
bool IMWalkableFloor::isClear(IMWayPoint a, IMWayPoint b) const {
  if (!isFree(lerp(a, b, 0.5))) return false;
  thread_local std::vector<int> near;
  edgesNear(a, b, near);
  const size_t regionEdges = mRegionEdges;
  thread_local std::vector<double> cuts;
  cuts.clear();
  cuts.push_back(0);
  cuts.push_back(1);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = hypotFast(dx, dy);
  // A zero-length segment is just a point, and going on would divide by len squared.
  if (len <= 0) return isFree(a);
  const double eps = 1e-9;
  for (int e : near) {
    const Edge& edge = mEdges[e];
    const double ex = edge.b.x - edge.a.x, ey = edge.b.y - edge.a.y;
    const double denom = dx * ey - dy * ex;
    const double wx = edge.a.x - a.x, wy = edge.a.y - a.y;
    // denom is both lengths times the sine of the angle between them, so this squared comparison
    // calls the lines parallel when the sine is at most 1e-9, whatever their lengths.
    if (denom * denom > eps * eps * len * len * (ex * ex + ey * ey)) {
      // t is the fraction along the segment and u along the edge. From (0,0) to (4,0) against the
      // edge (1,-1) to (1,1), denom is 8, t = 2 / 8 = 0.25 and u = 4 / 8 = 0.5.
      const double t = (wx * ey - wy * ex) / denom;
      const double u = (wx * dy - wy * dx) / denom;
      if (t < -eps || t > 1 + eps || u < -eps || u > 1 + eps) continue;
      // Both fractions must be clearly inside, since a touch at an end may only brush a corner.
      // Crossing a region edge does not end the test: another region may continue on the far side.
      if (static_cast<size_t>(e) >= regionEdges && t > 1e-7 && t < 1 - 1e-7 && u > 1e-7 &&
          u < 1 - 1e-7) {
        return false;
      }
      cuts.push_back(std::max(0.0, std::min(1.0, t)));
    } else if (std::fabs(wx * dy - wy * dx) <= 1e-7 * len) {
      // Collinear: the overlap's ends cut the segment.
      const double t0 = (wx * dx + wy * dy) / (len * len);
      const double t1 = ((edge.b.x - a.x) * dx + (edge.b.y - a.y) * dy) / (len * len);
      for (double t : {t0, t1}) {
        if (t > 0 && t < 1) cuts.push_back(t);
      }
    }
  }
  std::sort(cuts.begin(), cuts.end());
  for (size_t i = 1; i < cuts.size(); ++i) {
    // The middle of such a sliver would lie practically on the boundary, where rounding would
    // decide the answer.
    if (cuts[i] - cuts[i - 1] < 1e-9) continue;
    if (!isFree(lerp(a, b, (cuts[i] + cuts[i - 1]) / 2))) return false;
  }
  return true;
}

int IMWalkableFloor::shopAt(IMWayPoint p) const {
  if (mCellShops.empty()) return -1;
  int best = -1;
  for (int s : mCellShops[cellIndex(cellX(p.x), cellY(p.y))]) {
    if (!windingInside(mShops[s], p)) continue;
    if (best < 0 || mShopAreas[s] < mShopAreas[best]) best = s;
  }
  return best;
}

void IMWalkableFloor::nestedShops(int shop, std::vector<int>& out) const {
  out.clear();
  if (mCellShops.empty()) return;
  const std::vector<IMWayPoint>& ring = mShops[shop];
  const Box box = boxOf(ring);
  std::vector<int> seen;
  for (int y = cellY(box.bottom); y <= cellY(box.top); ++y) {
    for (int x = cellX(box.left); x <= cellX(box.right); ++x) {
      for (int t : mCellShops[cellIndex(x, y)]) {
        if (t == shop || std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
        seen.push_back(t);
        const Box inner = boxOf(mShops[t]);
        if (inner.left < box.left || inner.right > box.right || inner.bottom < box.bottom ||
            inner.top > box.top || mShopAreas[t] >= mShopAreas[shop]) {
          continue;
        }
        bool all = true;
        for (const IMWayPoint& p : mShops[t]) {
          all = all && (windingInside(ring, p) || distanceToShop(shop, p) < 1e-6);
        }
        if (all) out.push_back(t);
      }
    }
  }
}

// The segment from a to b passes through the inside of shop t's own
// outline: it properly crosses an edge, or its middle lies inside. Running
// along the outline or ending on it does not count.
bool IMWalkableFloor::enters(int t, IMWayPoint a, IMWayPoint b) const {
  const std::vector<IMWayPoint>& ring = mShops[t];
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    const IMWayPoint& p = ring[i];
    const IMWayPoint& q = ring[(i + 1) % n];
    const double d1 = cross(a, b, p), d2 = cross(a, b, q);
    const double d3 = cross(p, q, a), d4 = cross(p, q, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
      return true;
    }
  }
  const IMWayPoint mid = lerp(a, b, 0.5);
  return windingInside(ring, mid) && distanceToShop(t, mid) > 1e-6;
}

bool IMWalkableFloor::pathInShop(int shop, IMWayPoint a, IMWayPoint b, std::vector<IMWayPoint>& via,
                                 double& length) const {
  via.clear();
  length = 0;
  const std::vector<IMWayPoint>& ring = mShops[shop];
  // Ends just off the outline step onto it first.
  auto onto = [&](IMWayPoint p) {
    if (windingInside(ring, p)) return p;
    IMWayPoint best = p;
    double bestDistance = 1e300;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
      const IMWayPoint q = closestOnSegment(p, ring[i], ring[(i + 1) % n]);
      const double d = distance(p, q);
      if (d < bestDistance) bestDistance = d, best = q;
    }
    return best;
  };
  const IMWayPoint a2 = onto(a), b2 = onto(b);
  // Rooms drawn inside this one (offices inside a department, wards inside
  // a suite) are walls to walk round, unless an end lies inside one.
  std::vector<int> inner;
  nestedShops(shop, inner);
  inner.erase(std::remove_if(inner.begin(), inner.end(),
                             [&](int t) { return enters(t, a2, a2) || enters(t, b2, b2); }),
              inner.end());
  auto clear = [&](IMWayPoint u, IMWayPoint v) {
    if (!insideShop(shop, u, v)) return false;
    for (int t : inner) {
      if (enters(t, u, v)) return false;
    }
    return true;
  };
  // Nodes: the two ends, the inner corners (reflex vertices) of the shop
  // moved a little into it and the outer corners of the rooms inside it
  // moved a little out of them, where a shortest way inside bends.
  std::vector<IMWayPoint> nodes = {a2, b2};
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    if (cross(ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n]) >= 0) continue;
    const IMWayPoint out = miter(ring, i, 0.05);
    nodes.push_back(IMWayPoint{2 * ring[i].x - out.x, 2 * ring[i].y - out.y});
  }
  for (int t : inner) {
    const std::vector<IMWayPoint>& r = mShops[t];
    for (size_t i = 0, n = r.size(); i < n; ++i) {
      if (cross(r[(i + n - 1) % n], r[i], r[(i + 1) % n]) <= 0) continue;
      nodes.push_back(miter(r, i, 0.05));
    }
  }
  // Dijkstra from a2 over the links that stay inside.
  const size_t count = nodes.size();
  std::vector<double> dist(count, 1e300);
  std::vector<int> previous(count, -1);
  std::vector<char> done(count, 0);
  dist[0] = 0;
  for (size_t round = 0; round < count; ++round) {
    int u = -1;
    for (size_t k = 0; k < count; ++k) {
      if (!done[k] && dist[k] < 1e300 && (u < 0 || dist[k] < dist[u])) u = static_cast<int>(k);
    }
    if (u < 0 || u == 1) break;
    done[u] = 1;
    for (size_t v = 0; v < count; ++v) {
      if (done[v]) continue;
      const double d = dist[u] + distance(nodes[u], nodes[v]);
      if (d < dist[v] && clear(nodes[u], nodes[v])) {
        dist[v] = d;
        previous[v] = u;
      }
    }
  }
  if (dist[1] >= 1e300) return false;
  std::vector<IMWayPoint> middle;
  for (int v = previous[1]; v > 0; v = previous[v]) middle.push_back(nodes[v]);
  if (a2.x != a.x || a2.y != a.y) via.push_back(a2);
  via.insert(via.end(), middle.rbegin(), middle.rend());
  if (b2.x != b.x || b2.y != b.y) via.push_back(b2);
  length = dist[1] + distance(a, a2) + distance(b, b2);
  return true;
}

bool IMWalkableFloor::insideShop(int shop, IMWayPoint a, IMWayPoint b) const {
  const std::vector<IMWayPoint>& ring = mShops[shop];
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    const IMWayPoint& p = ring[i];
    const IMWayPoint& q = ring[(i + 1) % n];
    const double d1 = cross(a, b, p), d2 = cross(a, b, q);
    const double d3 = cross(p, q, a), d4 = cross(p, q, b);
    // Only a crossing strictly inside both segments counts, because the segments asked about start
    // on the outline itself.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
      return false;
    }
  }
  // Ends on the outline count as inside; the middle decides the rest.
  return windingInside(ring, lerp(a, b, 0.5)) || distanceToShop(shop, lerp(a, b, 0.5)) < 1e-6;
}

// The distance has no sign: a point 0.1 m inside the wall gives the same value as one 0.1 m
// outside.
double IMWalkableFloor::distanceToShop(int shop, IMWayPoint p) const {
  const std::vector<IMWayPoint>& ring = mShops[shop];
  double best = 1e300;
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    best = std::min(best, distance(p, closestOnSegment(p, ring[i], ring[(i + 1) % n])));
  }
  return best;
}

void IMWalkableFloor::corners(std::vector<IMWayCorner>& out) const {
  for (size_t s = 0; s < mShops.size(); ++s) {
    const std::vector<IMWayPoint>& ring = mShops[s];
    const std::vector<IMWayPoint>& g = mGrown[s];
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
      // Shortest paths do not bend at a shop's notches or straight vertices, so only left turns
      // are kept.
      if (cross(ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n]) <= 0) continue;
      IMWayCorner c{miter(ring, i, kClearance * kCornerMargin), g[(i + n - 1) % n], g[(i + 1) % n]};
      // Drops corners that are buried in a neighbouring grown shop or lie off the regions.
      if (isFree(c.at)) out.push_back(c);
    }
  }
  for (const std::vector<IMWayPoint>& ring : mRegions) {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
      if (cross(ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n]) >= 0) continue;
      // A reflex corner of a counter-clockwise region: step inwards.
      IMWayPoint out1 = miter(ring, i, kClearance * kCornerMargin);
      // Mirrors the outward point through the vertex. For a vertex at (10, 10) with its outward
      // point at (10.306, 10.306) the corner becomes (9.694, 9.694).
      IMWayCorner c{IMWayPoint{2 * ring[i].x - out1.x, 2 * ring[i].y - out1.y},
                    ring[(i + n - 1) % n], ring[(i + 1) % n]};
      if (isFree(c.at)) out.push_back(c);
    }
  }
}

bool IMWalkableFloor::nearestFree(IMWayPoint p, IMWayPoint& out) const {
  if (isFree(p)) {
    out = p;
    return true;
  }
  if (!inRegions(p) || mCellShops.empty()) return false;
  // Candidates: the nearest point of every grown shop near p, stepped a
  // little further out along the way from p.
  bool found = false;
  double best = 1e300;
  const int x0 = cellX(p.x - 4 * kClearance), x1 = cellX(p.x + 4 * kClearance);
  const int y0 = cellY(p.y - 4 * kClearance), y1 = cellY(p.y + 4 * kClearance);
  std::vector<int> shops;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const std::vector<int>& cell = mCellShops[cellIndex(x, y)];
      shops.insert(shops.end(), cell.begin(), cell.end());
    }
  }
  // A shop spans several cells, so duplicates are removed before its edges are measured.
  std::sort(shops.begin(), shops.end());
  shops.erase(std::unique(shops.begin(), shops.end()), shops.end());
  for (int s : shops) {
    const std::vector<IMWayPoint>& g = mGrown[s];
    for (size_t i = 0, n = g.size(); i < n; ++i) {
      IMWayPoint q = closestOnSegment(p, g[i], g[(i + 1) % n]);
      const double d = distance(p, q);
      if (d > 4 * kClearance || d >= best) continue;
      const double ex = g[(i + 1) % n].x - g[i].x, ey = g[(i + 1) % n].y - g[i].y;
      const double el = hypotFast(ex, ey);
      if (el <= 0) continue;
      // Step out along the edge's outward normal (right of a CCW ring).
      IMWayPoint stepped{q.x + ey / el * 0.02, q.y - ex / el * 0.02};
      // best is updated only after this test, so a closer but blocked spot cannot hide a usable
      // one farther away.
      if (!isFree(stepped)) continue;
      best = d;
      out = stepped;
      found = true;
    }
  }
  return found;
}

// Appends to both lists in step: entry k of one belongs to entry k of the other. Neither list is
// cleared.
void IMWalkableFloor::shopEntries(int shop, double spacing, std::vector<IMWayPoint>& onOutline,
                                  std::vector<IMWayPoint>& outside) const {
  const std::vector<IMWayPoint>& ring = mShops[shop];
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    const IMWayPoint a = ring[i], b = ring[(i + 1) % n];
    const double len = distance(a, b);
    if (len < 2 * kClearance) continue;
    // Points sit at the middles of equal pieces, away from the side's ends. A 5 m side at spacing
    // 2 has ceil(2.5) = 3 pieces, with points at 0.83, 2.5 and 4.17 m.
    const int pieces = std::max(1, static_cast<int>(std::ceil(len / spacing)));
    // Outward normal of a counter-clockwise ring: right of travel.
    const double nx = (b.y - a.y) / len, ny = -(b.x - a.x) / len;
    for (int k = 0; k < pieces; ++k) {
      const IMWayPoint on = lerp(a, b, (k + 0.5) / pieces);
      const double out = kClearance * kCornerMargin;
      const IMWayPoint beside{on.x + nx * out, on.y + ny * out};
      if (!isFree(beside)) continue;
      onOutline.push_back(on);
      outside.push_back(beside);
    }
  }
}

}  // namespace IMData

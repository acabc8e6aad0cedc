// Where a label fits inside its shop: the shop's pole of inaccessibility
// (the inside point farthest from every wall) as the label's anchor, and the
// test whether a label box on screen stays inside the shop's outline.
#include <float.h>
#include <math.h>

#include <queue>
#include <vector>

#include "REUtils.h"

namespace IndoorMap {

namespace {

// Squared distance from P to the segment AB.
double segmentDistance2(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = 0.0;
  double length2 = dx * dx + dy * dy;
  if (length2 > 0.0) {
    t = ((px - ax) * dx + (py - ay) * dy) / length2;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  }
  double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return ex * ex + ey * ey;
}

// Signed distance of P to the outline: positive inside.
double outlineDistance(const IMVector3X<double>* pts, int n, double x, double y) {
  bool inside = false;
  double best = DBL_MAX;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const IMVector3X<double>& a = pts[i];
    const IMVector3X<double>& b = pts[j];
    if ((y < a.y) != (y < b.y) && x < a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y)) {
      inside = !inside;
    }
    double d = segmentDistance2(x, y, a.x, a.y, b.x, b.y);
    if (d < best) best = d;
  }
  return (inside ? 1.0 : -1.0) * sqrt(best);
}

const double kSqrt2 = 1.4142135623730951;

struct Cell {
  double x, y;  // centre
  double half;  // half the side
  double d;     // distance from the centre to the outline
  double most;  // the largest distance any point of the cell can have

  Cell(double cx, double cy, double h, const IMVector3X<double>* pts, int n)
      : x(cx), y(cy), half(h), d(outlineDistance(pts, n, cx, cy)), most(d + h * kSqrt2) {}
};

struct LessPromising {
  bool operator()(const Cell& a, const Cell& b) const { return a.most < b.most; }
};

// Cells a search may open: enough for shop outlines of thousands of points
// to a tenth of a metre, and a bound for outlines that are all slivers.
const int kMaxCells = 20000;

bool segmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
  float d1 = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  float d2 = (bx - ax) * (dy - ay) - (by - ay) * (dx - ax);
  float d3 = (dx - cx) * (ay - cy) - (dy - cy) * (ax - cx);
  float d4 = (dx - cx) * (by - cy) - (dy - cy) * (bx - cx);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 &&
         d4 != 0;
}

bool insideFloatPolygon(const float* xy, int n, float x, float y) {
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    float ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
    if ((y < ay) != (y < by) && x < ax + (bx - ax) * (y - ay) / (by - ay)) inside = !inside;
  }
  return inside;
}

}  // namespace

bool REUtils::poleOfInaccessibility(const IMVector3X<double>* pts, int n, double precision,
                                    IMVector2X<double>& out) {
  if (pts == nullptr || n < 3) return false;
  double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
  for (int i = 0; i < n; ++i) {
    if (!(fabs(pts[i].x) < 1e12) || !(fabs(pts[i].y) < 1e12)) return false;
    minX = fmin(minX, pts[i].x);
    minY = fmin(minY, pts[i].y);
    maxX = fmax(maxX, pts[i].x);
    maxY = fmax(maxY, pts[i].y);
  }
  double side = fmin(maxX - minX, maxY - minY);
  if (!(side > 0.0)) return false;
  if (!(precision > 0.0)) precision = side / 100.0;

  std::priority_queue<Cell, std::vector<Cell>, LessPromising> queue;
  double half = side / 2.0;
  for (double x = minX; x < maxX; x += side) {
    for (double y = minY; y < maxY; y += side) queue.push(Cell(x + half, y + half, half, pts, n));
  }
  // The box centre is a good first guess for the rectangles most shops are.
  Cell best((minX + maxX) / 2.0, (minY + maxY) / 2.0, 0.0, pts, n);
  int opened = static_cast<int>(queue.size());
  while (!queue.empty()) {
    Cell cell = queue.top();
    queue.pop();
    if (cell.d > best.d) best = cell;
    if (cell.most - best.d <= precision || opened >= kMaxCells) continue;
    double h = cell.half / 2.0;
    queue.push(Cell(cell.x - h, cell.y - h, h, pts, n));
    queue.push(Cell(cell.x + h, cell.y - h, h, pts, n));
    queue.push(Cell(cell.x - h, cell.y + h, h, pts, n));
    queue.push(Cell(cell.x + h, cell.y + h, h, pts, n));
    opened += 4;
  }
  if (!(best.d > 0.0)) return false;
  out = IMVector2X<double>(best.x, best.y);
  return true;
}

bool REUtils::boxInsidePolygon(_GLKVector4f box, const float* xy, int n) {
  if (xy == nullptr || n < 3) return false;
  float l = box.x, b = box.y, r = box.x + box.z, t = box.y + box.w;
  const float corners[4][2] = {{l, b}, {r, b}, {r, t}, {l, t}};
  for (const auto& c : corners) {
    if (!insideFloatPolygon(xy, n, c[0], c[1])) return false;
  }
  // With every corner inside, the outline may still reach into the box: a
  // corner of the shop poking in, or a wall crossing it (a U around a gap).
  for (int i = 0, j = n - 1; i < n; j = i++) {
    float ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
    if (ax > l && ax < r && ay > b && ay < t) return false;
    for (int k = 0; k < 4; ++k) {
      const float* p = corners[k];
      const float* q = corners[(k + 1) % 4];
      if (segmentsCross(ax, ay, bx, by, p[0], p[1], q[0], q[1])) return false;
    }
  }
  return true;
}

}  // namespace IndoorMap

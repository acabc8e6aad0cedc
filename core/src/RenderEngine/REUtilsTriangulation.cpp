// Ear clipping of floor and shop rings.
//
// The walk is the classic one: a ring of vertices, a corner (prev, cur, next)
// that turns right is cut off when no other vertex lies strictly inside it,
// degenerate corners are dropped, and the walk gives up once a whole pass over
// the ring removed nothing. Its output is defined by that sequence of
// decisions, so everything below only makes each decision cheaper; it never
// changes one:
// - shop-sized rings live in arrays on the stack that hold only the vertices
//   still in the ring, in ring order, so the inside test scans them without
//   skipping anything and a removal is a short move;
// - large rings put their vertices into a uniform grid of cells holding a
//   few vertices each, so the inside test visits only the vertices of the
//   cells under the candidate triangle's box; a removed vertex leaves its
//   cell. The box is widened by a bound on the rounding of the float inside
//   test, and the test falls back to a scan of all vertices when that bound
//   is not small (removed vertices hold NaN there, which fails every test);
// - the vertices of a large ring are also binned by their direction from
//   the centre of the ring's box. A candidate away from the centre spans
//   less than half a turn, and a point the float test accepts lies within
//   the directions of its corners widened by the rounding margin over the
//   distance to the centre; when those directions cover a few bins holding
//   a few vertices, the bins answer. On a star-shaped ring the candidates
//   are slivers along spikes, long across the cells but narrow in
//   direction;
// - a candidate whose box spans many cells (on a smooth ring the walk fans
//   around one vertex, so each candidate reaches across the ring), or whose
//   cells hold many vertices (a round ring fills few cells), scans the cells
//   along it only within twice the work recent tree searches took, and
//   otherwise searches a tree of boxes over runs of consecutive vertices.
//   (The boxes of runs on a star-shaped ring are wide, and a fan triangle
//   through them opens many, where the cells along it hold a few vertices
//   each; on a round ring the scan meets full cells and gives way.) The
//   tree opens only the nodes whose box may hold a point the float test
//   accepts (within the grown box and, per edge, within that test's own
//   rounding of the edge),
//   tests the eight children of a node side by side, and skips nodes whose
//   remaining vertices are all corners of the candidate, which the test
//   never accepts;
// - a ring whose vertices are in strictly convex position stays so as
//   corners are cut, and then every vertex but the candidate's corners lies
//   beyond the new diagonal, nearest to it at the diagonal's ring neighbours
//   (a linear function along a convex ring rises once and falls once). When
//   both neighbours lie beyond the float test's rounding of the diagonal,
//   no vertex can be inside; otherwise the search above decides. A large
//   round ring in float is seldom strictly convex (past about 16,000 points
//   on a 120 m circle the rounding of the points exceeds the bulge of the
//   chords, and hundreds of corners turn straight or left), so a ring counts
//   as nearly convex when, its worst corners left out, the rest are strictly
//   convex and each left-out point lies within `delta` of the chord that
//   replaced it. Moving those points onto their chords gives a convex ring
//   in which the linear function still rises once and falls once, and no
//   point moved by more than delta, so the same test holds with the
//   neighbours beyond the diagonal by twice delta times its length more.
// - a walk that has cut a long fan of ears around one apex (the last few
//   hundred ears of a long thin ring all share one) sorts the vertices by
//   their direction from that apex, and a candidate at that apex tests only
//   those in its wedge, widened by the inside test's rounding over their
//   distance, and the few too near the apex for their direction to tell.
// One exception bounds the work: a sliver candidate, whose rounded edges may
// meet anywhere along its line, is answered by a scan of every vertex, and a
// ring made of such slivers (thousands of points along one long line) would
// take n scans of n vertices. Once a ring has spent kSliverScans scans per
// doubling of its size on them, later slivers search the tree within their
// own box: they then ignore vertices outside that box, which only the
// rounding far away can call inside and which the exact triangle does not
// hold, so the triangles still stay inside the ring and cover it.
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "REUtils.h"

namespace IndoorMap {

namespace {

// Twice the area below which a corner counts as degenerate.
const double kDegenerateArea = 0.01;
// Rings up to this size use the compact stack arrays, larger ones the grid
// (measured crossover of the two: instructions and mispredicted branches).
const int kSmallRing = 48;
// Rings up to this size that are not strictly convex use the compact arrays
// too: on a round, wobbling ring of 100 vertices every candidate spans the
// ring, which a scan of the arrays answers faster than the grid and its
// searches (7.5 us against 4.3 us); strictly convex ones keep the grid for
// its convexity shortcut (2.4 us against 4.3 us).
const int kCompactRing = 128;
// Rings of at least this many vertices left scan them with the packed
// diagonal test (measured: 16-vertex rings 5 % slower with it, rings of 100
// a third faster).
const int kPackedScan = 24;
// Unit roundoff of float.
const double kFloatEps = 1.0 / 16777216.0;
// A double below this rounds to a negative float; between it and 0 the float
// result of the orientation underflows to -0, which does not count as a turn.
const double kNegativeFloat = -0x1p-150;

// fmin and fmax are library calls unless NaN may be ignored; these give the
// same results (a NaN argument yields the other one) inline.
inline double minD(double a, double b) { return b < a || a != a ? b : a; }
inline double maxD(double a, double b) { return b > a || a != a ? b : a; }
inline float minF(float a, float b) { return b < a || a != a ? b : a; }
inline float maxF(float a, float b) { return b > a || a != a ? b : a; }

// Same value as REUtils::clockWise, from plain coordinates.
inline double turnOf(float ax, float ay, float bx, float by, float cx, float cy) {
  float d1 = by - cy;
  float d2 = ax - bx;
  float d3 = ay - by;
  float d4 = bx - cx;
  return static_cast<float>(static_cast<double>(d1) * d2 - static_cast<double>(d3) * d4);
}

// The three edges of a candidate triangle, prepared once so that each tested
// vertex costs three orientation signs. Each edge (s, t) tests
// (t.y - p.y) * (s.x - t.x) - (s.y - t.y) * (t.x - p.x) < 0, which is the
// inside test of REUtils::inTriangle.
struct EarTriangle {
  float tx[3], ty[3];   // edge end points b, c, a
  double ex[3], ey[3];  // s - t per edge, rounded to float

  EarTriangle(float ax, float ay, float bx, float by, float cx, float cy) {
    set(0, ax, ay, bx, by);
    set(1, bx, by, cx, cy);
    set(2, cx, cy, ax, ay);
  }

  void set(int e, float sx, float sy, float ttx, float tty) {
    tx[e] = ttx;
    ty[e] = tty;
    ex[e] = static_cast<float>(sx - ttx);
    ey[e] = static_cast<float>(sy - tty);
  }

  bool outsideEdge(int e, float px, float py) const {
    double dy = static_cast<float>(ty[e] - py);
    double dx = static_cast<float>(tx[e] - px);
    return !(dy * ex[e] - ey[e] * dx < kNegativeFloat);
  }

  int insideEdge(int e, float px, float py) const {
    double dy = static_cast<float>(ty[e] - py);
    double dx = static_cast<float>(tx[e] - px);
    return dy * ex[e] - ey[e] * dx < kNegativeFloat;
  }

  // Bit j set when point j of the eight at x, y passes insideEdge(2),
  // without branches (the compiler keeps it in registers).
  unsigned diagonalPasses8Scalar(const float* x, const float* y) const {
    unsigned mask = 0;
    for (int j = 0; j < 8; ++j) mask |= static_cast<unsigned>(insideEdge(2, x[j], y[j])) << j;
    return mask;
  }

  // The same bits; with SSE2 four float differences and two double
  // products at a time, the same roundings in the same order as
  // insideEdge (the compiler does not pack them itself, its block
  // vectorizer being off). It pays over many blocks: for one or two, the
  // longer chain of each packed step costs more than it saves.
  unsigned diagonalPasses8(const float* x, const float* y) const {
#if defined(__SSE2__)
    const __m128 px = _mm_set1_ps(tx[2]), py = _mm_set1_ps(ty[2]);
    const __m128d vx = _mm_set1_pd(ex[2]), vy = _mm_set1_pd(ey[2]);
    const __m128d limit = _mm_set1_pd(kNegativeFloat);
    unsigned mask = 0;
    for (int h = 0; h < 8; h += 4) {
      __m128 dy = _mm_sub_ps(py, _mm_loadu_ps(y + h));
      __m128 dx = _mm_sub_ps(px, _mm_loadu_ps(x + h));
      __m128d dyLow = _mm_cvtps_pd(dy), dxLow = _mm_cvtps_pd(dx);
      __m128d dyHigh = _mm_cvtps_pd(_mm_movehl_ps(dy, dy));
      __m128d dxHigh = _mm_cvtps_pd(_mm_movehl_ps(dx, dx));
      __m128d low = _mm_sub_pd(_mm_mul_pd(dyLow, vx), _mm_mul_pd(vy, dxLow));
      __m128d high = _mm_sub_pd(_mm_mul_pd(dyHigh, vx), _mm_mul_pd(vy, dxHigh));
      unsigned bits = static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(low, limit))) |
                      static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(high, limit))) << 2;
      mask |= bits << h;
    }
    return mask;
#else
    return diagonalPasses8Scalar(x, y);
#endif
  }

  // diagonalPasses8 of the points that also lie in the float box (x0, y0,
  // x1, y1), which must hold every point of the box the float test may
  // accept (its bounds rounded outwards).
  unsigned boxedDiagonalPasses8(const float* x, const float* y, const float* box) const {
#if defined(__SSE2__)
    unsigned inBox = 0;
    const __m128 x0 = _mm_set1_ps(box[0]), y0 = _mm_set1_ps(box[1]);
    const __m128 x1 = _mm_set1_ps(box[2]), y1 = _mm_set1_ps(box[3]);
    for (int h = 0; h < 8; h += 4) {
      __m128 px = _mm_loadu_ps(x + h), py = _mm_loadu_ps(y + h);
      __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(px, x0), _mm_cmple_ps(px, x1)),
                             _mm_and_ps(_mm_cmpge_ps(py, y0), _mm_cmple_ps(py, y1)));
      inBox |= static_cast<unsigned>(_mm_movemask_ps(in)) << h;
    }
    return inBox == 0 ? 0 : inBox & diagonalPasses8(x, y);
#else
    (void)box;
    return diagonalPasses8(x, y);
#endif
  }

  // The closing edge (c, a) is the diagonal that cutting the ear would
  // create; most ring vertices lie beyond it, so it is tested first. The two
  // other edges are ring edges, which rarely reject anything.
  bool contains(float px, float py) const {
    if (outsideEdge(2, px, py)) return false;
    if (outsideEdge(0, px, py)) return false;
    return !outsideEdge(1, px, py);
  }
};

// ---- Large rings -----------------------------------------------------------

// Direction bins a candidate may span for the bins to answer its inside
// test.
const int kPolarBins = 16;
// Vertices per grid cell the grid is sized for (fewer cells to visit against
// fewer vertices per cell; 4 measured best on rings of 500 to 5000).
const int kPerCell = 4;

// Children per node of the box tree over ring order, and the depth that
// holds 65,536 vertices.
const int kFan = 8;
const int kFanBits = 3;  // kFan == 1 << kFanBits
static_assert(kFan == 8, "leaves and whole-ring scans test eight vertices at a time");
const int kMaxLevels = 7;
// Whole-ring scans for sliver candidates a ring may spend per doubling of
// its size before slivers search the tree in their box. Outlines of
// thousands of points on a rectangle, wobbling by float steps, spend theirs
// (2,000 points take about 32 per doubling) and still get the triangles of
// the plain walk; a fuzzed floor outline of 32,000 points spent 6,300 scans.
const int kSliverScans = 16;
// Candidate boxes spanning more cells than this search the box tree (a fan
// triangle across a smooth ring crosses many empty cells and a few full ones).
const int kTreeCells = 16;
// Candidate boxes over cells holding more vertices than this search the box
// tree too: the vertices of a ring lie along a curve, so on a round ring a
// few cells hold most of them.
const int kTreeEntries = 48;

// A vertex in its cell's stretch of the grid array.
struct CellEntry {
  float x, y;
  int vertex;
};

// Scratch arrays of a large ring, all in one allocation.
struct Ring {
  int n;
  float* x;  // NaN once removed from the ring, and past n up to a whole kFan
  float* y;
  int* next;               // ring successor
  int* before;             // ring predecessor
  unsigned short* number;  // vertex number for the index list
  int* slot;               // position of each vertex in `entries`
  CellEntry* entries;      // grouped by cell
  int* cellStart;          // first entry of each cell
  int* cellCount;          // live entries of each cell
  int columns, rows;
  double minX, minY, cellScaleX, cellScaleY;
  // Bound on the rounding of a cell border worked out from minY and the
  // scale, relative to the ring's coordinates.
  double slack;
  // Largest absolute coordinate of the ring.
  double reach;
  // Extent of the ring's box.
  double width, height;
  // Work of recent searches of the box tree (boxes and vertices tested),
  // a moving average.
  int treeWork;
  // Vertices that whole-ring scans of sliver candidates may still test.
  long long scanAllowance;
  // The walk's steps, the vertices of whole-ring scans and the tree's work.
  long long work;
  // The vertices are in strictly convex position, in clockwise order, but
  // that each may lie up to delta away from such a position (see
  // nearlyConvex).
  bool convex;
  double delta;
  // Boxes over runs of consecutive vertices, kFan per node and level: level
  // 0 boxes kFan vertices, level L + 1 boxes kFan nodes of level L. Boxes
  // keep their size as vertices leave; live counts let empty nodes go. Each
  // level is padded to whole groups of kFan with empty boxes, and the
  // corners are kept in one array each, so the kFan children of a node sit
  // side by side and are tested together.
  int levels;
  int levelStart[kMaxLevels];
  int levelCount[kMaxLevels];
  float* boxX0;
  float* boxY0;
  float* boxX1;
  float* boxY1;
  int* live;
  // The same vertices binned by their direction from the centre of the
  // ring's box (see directionOf), a few per bin: a sliver along a spike of
  // a star-shaped ring spans few directions however long it is.
  // kBinsLater until a candidate first needs them (the walk over a convex
  // ring seldom does), kBinsNone when the ring's box is not finite.
  int binState;
  int bins;
  double binScale;  // bins per quarter turn
  double centreX, centreY;
  // Coordinates of the entries, grouped by bin; a removed vertex leaves
  // NaN in its slot, as do the kFan slots past the last, so that a run of
  // whole groups across bins can be scanned eight at a time.
  float* binX;
  float* binY;
  int* binStart;  // first entry of each bin, and the end after the last
  int* binCount;  // live entries of each bin
  int* binSlot;   // position of each vertex in the bins' entries
  int* binOf;     // bin of each vertex
  // The pole of a long fan (see buildPole): the vertices that were in the
  // ring when it was built, but its apex, by direction from the apex, and
  // those too near the apex for their direction to tell.
  int poleApex;  // -1 while there is none
  bool poleUsable;
  int poleCount;
  int poleNearCount;
  double poleRadius;
  unsigned long long* pole;  // direction's float bits << 32 | vertex, sorted
  int* poleNear;
};

// Monotone in the coordinate, so every point of a box lies in a cell between
// the cells of the box's corners.
inline int cellOf(double c, double min, double scale, int count) {
  double q = (c - min) * scale;
  if (!(q > 0)) return 0;
  if (q >= count - 1) return count - 1;
  return static_cast<int>(q);
}

inline int cellColumn(const Ring& r, double x) {
  return cellOf(x, r.minX, r.cellScaleX, r.columns);
}

inline int cellRow(const Ring& r, double y) { return cellOf(y, r.minY, r.cellScaleY, r.rows); }

// Grid dimensions for n vertices over a box of w x h: about kPerCell
// vertices per cell, cells roughly square.
void sizeGrid(Ring& r, double w, double h) {
  double cells = static_cast<double>(r.n) / kPerCell;
  double aspect = w > 0 && h > 0 ? w / h : 1;
  double cols = sqrt(cells * aspect);
  r.columns = static_cast<int>(minD(maxD(cols, 1), cells));
  r.rows = static_cast<int>(minD(maxD(cells / r.columns, 1), cells));
  r.cellScaleX = w > 0 ? r.columns / w : 0;
  r.cellScaleY = h > 0 ? r.rows / h : 0;
}

// Fills the ring arrays and sorts the vertices into their cells; `step` -1
// reads v backwards from its last vertex.
void buildRing(Ring& r, const IMVertex* v, int step) {
  int n = r.n;
  const IMVertex* first = step > 0 ? v : v + n - 1;
  float minX = first->position.x, maxX = minX, minY = first->position.y, maxY = minY;
  for (int i = 0; i < n; ++i) {
    const IMVertex& p = first[i * step];
    r.x[i] = p.position.x;
    r.y[i] = p.position.y;
    r.number[i] = p.index;
    r.next[i] = i + 1 == n ? 0 : i + 1;
    r.before[i] = i == 0 ? n - 1 : i - 1;
    minX = minF(minX, r.x[i]);
    maxX = maxF(maxX, r.x[i]);
    minY = minF(minY, r.y[i]);
    maxY = maxF(maxY, r.y[i]);
  }
  r.minX = minX;
  r.minY = minY;
  r.width = static_cast<double>(maxX) - minX;
  r.height = static_cast<double>(maxY) - minY;
  r.reach = maxD(maxD(fabs(minX), fabs(maxX)), maxD(fabs(minY), fabs(maxY)));
  r.slack = 1e-9 * (fabs(minX) + fabs(minY) + (static_cast<double>(maxX) - minX) +
                    (static_cast<double>(maxY) - minY));
  sizeGrid(r, static_cast<double>(maxX) - minX, static_cast<double>(maxY) - minY);
  int cells = r.columns * r.rows;
  memset(r.cellCount, 0, sizeof(int) * cells);
  // The cell of each vertex goes into slot until the entries are placed.
  for (int i = 0; i < n; ++i) {
    r.slot[i] = cellRow(r, r.y[i]) * r.columns + cellColumn(r, r.x[i]);
    ++r.cellCount[r.slot[i]];
  }
  int start = 0;
  for (int c = 0; c < cells; ++c) {
    r.cellStart[c] = start;
    start += r.cellCount[c];
    r.cellCount[c] = 0;
  }
  for (int i = 0; i < n; ++i) {
    int c = r.slot[i];
    int at = r.cellStart[c] + r.cellCount[c]++;
    r.entries[at].x = r.x[i];
    r.entries[at].y = r.y[i];
    r.entries[at].vertex = i;
    r.slot[i] = at;
  }
}

// Direction of (dx, dy) in quarter turns, [0, 4): a monotone stand-in for
// the angle (0 along +x, 1 along +y) whose derivative by the angle is at
// most 1, so an angle range widened by a widens it by at most a. NaN for a
// zero vector. From differences of a float and the centre (each off by at
// most half a double step of itself) it is off by a few double steps.
inline double directionOf(double dx, double dy) {
  double p = dy / (fabs(dx) + fabs(dy));
  if (dx < 0) return 2 - p;
  return p < 0 ? p + 4 : p;
}

// Far more than the rounding of directionOf and of shifting its result by
// a turn.
const double kDirectionSlack = 1e-12;

inline int binOfDirection(const Ring& r, double d) {
  int b = static_cast<int>(d * r.binScale);
  return b < r.bins - 1 ? b : r.bins - 1;
}

enum { kBinsLater, kBinsBuilt, kBinsNone };

// Direction bins of a ring of n vertices: about kPerCell vertices a bin, or
// half as many from kFineBins vertices on. Along the long sides of a thin
// ring (an atrium, the walkway round it) the directions from the centre
// crowd together, and finer bins there let more candidates be answered by
// the bins (walkway -13 % instructions); below, building the bins costs
// more than they save.
const int kFineBins = 512;

inline int binCount(int n) { return n / (n >= kFineBins ? kPerCell / 2 : kPerCell) + 1; }

// Sorts the vertices still in the ring into bins by direction from the
// centre of the ring's box.
void buildBins(Ring& r) {
  r.centreX = r.minX + r.width / 2;
  r.centreY = r.minY + r.height / 2;
  r.bins = binCount(r.n);
  r.binScale = r.bins / 4.0;
  if (!(isfinite(r.centreX) && isfinite(r.centreY))) {
    r.binState = kBinsNone;
    return;
  }
  r.binState = kBinsBuilt;
  memset(r.binCount, 0, sizeof(int) * r.bins);
  for (int i = 0; i < r.n; ++i) {
    // Removed vertices (and NaN ones, which no inside test accepts) stay
    // out. A vertex on the centre may go into any bin: the bins answer
    // only triangles whose grown box leaves the centre out.
    if (r.x[i] != r.x[i] || r.y[i] != r.y[i]) {
      r.binOf[i] = -1;
      continue;
    }
    double d = directionOf(r.x[i] - r.centreX, r.y[i] - r.centreY);
    r.binOf[i] = d >= 0 ? binOfDirection(r, d) : 0;
    ++r.binCount[r.binOf[i]];
  }
  int start = 0;
  for (int b = 0; b < r.bins; ++b) {
    r.binStart[b] = start;
    start += r.binCount[b];
    r.binCount[b] = 0;
  }
  r.binStart[r.bins] = start;
  for (int i = 0; i < r.n; ++i) {
    int b = r.binOf[i];
    if (b < 0) continue;
    int at = r.binStart[b] + r.binCount[b]++;
    r.binX[at] = r.x[i];
    r.binY[at] = r.y[i];
    r.binSlot[i] = at;
  }
  for (int at = start; at < start + kFan; ++at) r.binX[at] = r.binY[at] = NAN;
}

// Whether corner (a, b, c) surely turns right: the double orientation of the
// float coordinates is negative by more than its rounding (each difference
// and product is off by at most half a double step, and the float inputs
// are exact), so nearly collinear corners count as not turning.
inline bool surelyTurnsRight(float ax, float ay, float bx, float by, float cx, float cy) {
  double ux = static_cast<double>(bx) - ax, uy = static_cast<double>(by) - ay;
  double vx = static_cast<double>(cx) - bx, vy = static_cast<double>(cy) - by;
  double p = ux * vy, q = uy * vx;
  return p - q < -(0x1p-50 * (fabs(p) + fabs(q)) + 0x1p-1000);
}

// Counts the changes of sign of the x direction along a closed run of
// edges (edges without an x direction leave it as it was), the first edge
// counted again after the last.
struct XTurns {
  int changes = 0;
  int lastSign = 0, firstSign = 0;

  void step(float from, float to) {
    int sign = (to > from) - (to < from);
    if (sign == 0) return;
    if (firstSign == 0) firstSign = sign;
    if (lastSign != 0 && sign != lastSign) ++changes;
    lastSign = sign;
  }

  // Whether the run goes round once: its x direction changes sign twice.
  bool goRoundOnce() const { return changes + (lastSign != firstSign ? 1 : 0) == 2; }
};

// Whether the ring's vertices are in strictly convex position, clockwise:
// every corner surely turns right and the ring goes round once, which holds
// when the x direction of its edges changes sign twice (each turn is less
// than half a revolution, so every revolution passes through both signs).
// NaN, repeated points and collinear corners fail.
// `unsure`, when given, gets the first corner that does not surely turn
// right, or -1.
bool strictlyConvex(const float* x, const float* y, int n, int* unsure = nullptr) {
  XTurns turns;
  if (unsure != nullptr) *unsure = -1;
  for (int i = 0; i < n; ++i) {
    int a = i == 0 ? n - 1 : i - 1, c = i + 1 == n ? 0 : i + 1;
    if (!surelyTurnsRight(x[a], y[a], x[i], y[i], x[c], y[c])) {
      if (unsure != nullptr) *unsure = i;
      return false;
    }
    turns.step(x[i], x[c]);
  }
  return turns.goRoundOnce();
}

// Largest distance, relative to the extent of the ring's box, a left-out
// point may lie from its chord for the ring to count as nearly convex (far
// above the rounding of points to float, far below what would make the
// shortcut give way on most candidates).
const double kConvexDelta = 0x1p-20;

// Distance of point i from the line through a and c (NaN or infinite when
// a and c coincide).
double chordDistance(const Ring& r, int a, int i, int c) {
  double ex = static_cast<double>(r.x[c]) - r.x[a], ey = static_cast<double>(r.y[c]) - r.y[a];
  double cross =
      ex * (static_cast<double>(r.y[i]) - r.y[a]) - ey * (static_cast<double>(r.x[i]) - r.x[a]);
  return fabs(cross) / sqrt(ex * ex + ey * ey);
}

// Unlinks each corner of the list linked through r.next and r.before that
// does not surely turn right, stepping back after each to its predecessor,
// whose corner changed, until every corner left was found turning right
// since the last change; false when a left-out point lies farther than
// `limit` from its chord, too few points are left or the steps run out.
// `start` gets a kept vertex; the first `room` vertices unlinked go to
// `removed`, in order.
bool leaveOutCorners(Ring& r, double limit, int& start, int& kept, int* removed, int room) {
  kept = r.n;
  int good = 0;
  int i = 0;
  // Each removal costs a step back and its neighbour's second look.
  for (long long steps = 4LL * r.n; good < kept; --steps) {
    if (steps == 0) return false;
    int a = r.before[i], c = r.next[i];
    if (surelyTurnsRight(r.x[a], r.y[a], r.x[i], r.y[i], r.x[c], r.y[c])) {
      ++good;
      i = c;
      continue;
    }
    if (!(chordDistance(r, a, i, c) <= limit) || kept <= 3) return false;
    r.next[a] = c;
    r.before[c] = a;
    if (r.n - kept < room) removed[r.n - kept] = i;
    --kept;
    // a's corner is to be looked at again; c's was not yet.
    good = good > 0 ? good - 1 : 0;
    i = a;
  }
  start = i;
  return true;
}

// Whether the kept list goes round once (as strictlyConvex).
bool keptGoesRoundOnce(const Ring& r, int start, int kept) {
  XTurns turns;
  for (int step = 0, i = start; step < kept; ++step, i = r.next[i])
    turns.step(r.x[i], r.x[r.next[i]]);
  return turns.goRoundOnce();
}

// The largest distance of a left-out point from the chord between the kept
// points either side of it in the ring, grown by a bound on its rounding, or
// -1 when the left-out points of a chord do not project onto it strictly
// inside and in ring order (moved there, they would not make a convex ring).
double leftOutDistance(const Ring& r, int start, int kept) {
  double delta = 0;
  for (int step = 0, u = start; step < kept; ++step, u = r.next[u]) {
    int w = r.next[u];
    if (w == (u + 1 == r.n ? 0 : u + 1)) continue;
    double ex = static_cast<double>(r.x[w]) - r.x[u], ey = static_cast<double>(r.y[w]) - r.y[u];
    double length2 = ex * ex + ey * ey;
    // Differences of floats are exact in double but when one is below
    // 2^-29 of the other; then they are off by a double step of it.
    double along = 1e-9 + 0x1p-50 * r.reach / sqrt(length2);
    double last = 0;
    for (int o = u + 1 == r.n ? 0 : u + 1; o != w; o = o + 1 == r.n ? 0 : o + 1) {
      double dx = static_cast<double>(r.x[o]) - r.x[u], dy = static_cast<double>(r.y[o]) - r.y[u];
      double t = (dx * ex + dy * ey) / length2;
      if (!(t > last + along)) return -1;
      last = t;
      delta = maxD(delta, fabs(ex * dy - ey * dx) / sqrt(length2));
    }
    if (!(last < 1 - along)) return -1;
  }
  return delta * (1 + 0x1p-40) + 0x1p-46 * (r.reach + r.width + r.height);
}

// Links back the vertices leaveOutCorners unlinked: each still links to
// the neighbours it had when it left, so undoing the last first restores
// the ring; when more left than were noted, all links are set anew.
void relinkRing(Ring& r, const int* removed, int count, int room) {
  if (count <= room) {
    for (int k = count - 1; k >= 0; --k) {
      int i = removed[k];
      r.next[r.before[i]] = i;
      r.before[r.next[i]] = i;
    }
    return;
  }
  for (int i = 0; i < r.n; ++i) {
    r.next[i] = i + 1 == r.n ? 0 : i + 1;
    r.before[i] = i == 0 ? r.n - 1 : i - 1;
  }
}

// Whether the ring is strictly convex (delta 0) or nearly so (see the
// header comment), setting r.delta. Leaves r.next and r.before as the ring.
bool nearlyConvex(Ring& r) {
  r.delta = 0;
  int unsure = -1;
  if (strictlyConvex(r.x, r.y, r.n, &unsure)) return true;
  double limit = kConvexDelta * (r.width + r.height);
  if (unsure < 0 || !(limit > 0 && limit < INFINITY)) return false;
  // Most rings that are not convex end here, at their first corner that
  // turns clearly left, for no more than the test above.
  int a = unsure == 0 ? r.n - 1 : unsure - 1, c = unsure + 1 == r.n ? 0 : unsure + 1;
  if (!(chordDistance(r, a, unsure, c) <= limit)) return false;
  const int room = 64;
  int removed[room];
  int start = 0, kept = 0;
  bool convex =
      leaveOutCorners(r, limit, start, kept, removed, room) && keptGoesRoundOnce(r, start, kept);
  if (convex) {
    r.delta = leftOutDistance(r, start, kept);
    convex = r.delta >= 0 && r.delta <= limit;
  }
  relinkRing(r, removed, r.n - kept, room);
  return convex;
}

// The diagonal of a candidate from c to a, for the convexity shortcut. The
// float inside test computes (a.y - p.y) * (c.x - a.x) - (c.y - a.y) *
// (a.x - p.x) from float differences, each off by at most a float step,
// and calls p inside below zero: a value above `bound`, the bound on that
// rounding (over any vertex of the ring's box), keeps p out for sure.
struct Diagonal {
  double ax, ay, ex, ey, bound;

  Diagonal(const Ring& r, float fax, float fay, float cx, float cy)
      : ax(fax), ay(fay), ex(static_cast<double>(cx) - fax), ey(static_cast<double>(cy) - fay) {
    bound = 2.5 * kFloatEps * (r.height * fabs(ex) + r.width * fabs(ey)) +
            0x1p-140 * (fabs(ex) + fabs(ey) + r.width + r.height) + 0x1p-1000;
  }

  double value(const Ring& r, int p) const { return (ay - r.y[p]) * ex - ey * (ax - r.x[p]); }
};

// On a (nearly) convex ring: true when no vertex but the candidate's
// corners (prev, cur, next) can be inside it, false when the search must
// decide. The other vertices run from next's successor round to prev's
// predecessor; by convexity, when both lie beyond the diagonal for sure,
// every vertex between them does. A vertex moved by at most delta changes
// the value by at most delta times the diagonal's length (|ex| + |ey|
// bounds it). On the moved ring the diagonal's ends are then below both
// neighbours, so its lowest point is prev, cur or next (a lower one between
// the neighbours would make two peaks, which a convex ring has not), and
// the value rises once and falls once from next to prev: each vertex
// between the neighbours lies at least as far beyond as the nearer of them,
// less delta times the length for its own move and for theirs.
bool convexCandidateIsEmpty(const Ring& r, int size, int prev, int next) {
  if (size <= 3) return true;
  Diagonal d(r, r.x[prev], r.y[prev], r.x[next], r.y[next]);
  double limit = d.bound + 2 * r.delta * (fabs(d.ex) + fabs(d.ey));
  return d.value(r, r.next[next]) > limit && d.value(r, r.before[prev]) > limit;
}

// Node count of each level of the box tree over n vertices.
int treeLevels(int n, int* counts) {
  int levels = 0;
  int count = n;
  do {
    count = (count + kFan - 1) / kFan;
    counts[levels++] = count;
  } while (count > 1 && levels < kMaxLevels);
  return levels;
}

inline int wholeGroups(int count) { return (count + kFan - 1) / kFan * kFan; }

// Nodes of the box tree with each level padded to whole groups.
int treeNodes(int n) {
  int counts[kMaxLevels];
  int levels = treeLevels(n, counts);
  int total = 0;
  for (int l = 0; l < levels; ++l) total += wholeGroups(counts[l]);
  return total;
}

// Boxes and live counts of every node, bottom up.
void buildTree(Ring& r) {
  r.levels = treeLevels(r.n, r.levelCount);
  int start = 0;
  for (int l = 0; l < r.levels; ++l) {
    r.levelStart[l] = start;
    start += wholeGroups(r.levelCount[l]);
  }
  for (int l = 0; l < r.levels; ++l) {
    int below = l == 0 ? r.n : r.levelCount[l - 1];
    for (int i = 0; i < wholeGroups(r.levelCount[l]); ++i) {
      struct {
        float x0, y0, x1, y1;
      } b = {INFINITY, INFINITY, -INFINITY, -INFINITY};
      int live = 0;
      int end = i * kFan + kFan < below ? i * kFan + kFan : below;
      for (int c = i * kFan; c < end; ++c) {
        if (l == 0) {
          b.x0 = minF(b.x0, r.x[c]);
          b.y0 = minF(b.y0, r.y[c]);
          b.x1 = maxF(b.x1, r.x[c]);
          b.y1 = maxF(b.y1, r.y[c]);
          ++live;
        } else {
          int at = r.levelStart[l - 1] + c;
          b.x0 = minF(b.x0, r.boxX0[at]);
          b.y0 = minF(b.y0, r.boxY0[at]);
          b.x1 = maxF(b.x1, r.boxX1[at]);
          b.y1 = maxF(b.y1, r.boxY1[at]);
          live += r.live[at];
        }
      }
      int at = r.levelStart[l] + i;
      r.boxX0[at] = b.x0;
      r.boxY0[at] = b.y0;
      r.boxX1[at] = b.x1;
      r.boxY1[at] = b.y1;
      r.live[at] = live;
    }
  }
}

void removeFromTree(Ring& r, int i) {
  for (int l = 0; l < r.levels; ++l) {
    i /= kFan;
    --r.live[r.levelStart[l] + i];
  }
}

// Takes vertex i out of the ring's coordinates and out of its cell (the
// cell's last live entry moves into its place).
void removeFromGrid(Ring& r, int i) {
  if (r.binState == kBinsBuilt && r.binOf[i] >= 0) {
    --r.binCount[r.binOf[i]];
    r.binX[r.binSlot[i]] = r.binY[r.binSlot[i]] = NAN;
  }
  int at = r.slot[i];
  int c = cellRow(r, r.y[i]) * r.columns + cellColumn(r, r.x[i]);
  int last = r.cellStart[c] + --r.cellCount[c];
  r.entries[at] = r.entries[last];
  r.slot[r.entries[at].vertex] = at;
  r.x[i] = r.y[i] = NAN;
  removeFromTree(r, i);
}

// Half-width by which the box of a triangle must grow so that it holds every
// point the float inside test can classify as inside; negative when no small
// bound exists (a sliver whose rounded edges may meet far away).
double roundingMargin(float ax, float ay, float bx, float by, float cx, float cy, double w) {
  double abx = static_cast<double>(ax) - bx, aby = static_cast<double>(ay) - by;
  double bcx = static_cast<double>(bx) - cx, bcy = static_cast<double>(by) - cy;
  double cax = static_cast<double>(cx) - ax, cay = static_cast<double>(cy) - ay;
  double longest2 = maxD(abx * abx + aby * aby, maxD(bcx * bcx + bcy * bcy, cax * cax + cay * cay));
  // Twice the area, less what rounding may have added to the computed turn.
  double area2 = fabs(w) - 4 * kFloatEps * longest2;
  if (!(area2 > 0)) return -1;
  // rho bounds the rounding-induced angle of an edge over the sine of the
  // triangle's smallest angle.
  double rho = kFloatEps * longest2 / area2;
  if (rho * 16 >= 0.5) return -1;
  return 16 * rho * sqrt(longest2) / (1 - 16 * rho) + 1e-30;
}

// The x extent of the triangle's part between heights lo and hi, widened by
// `pad`; false when the triangle does not reach into the band.
bool bandExtent(const EarTriangle& t, double lo, double hi, double pad, double& x0, double& x1) {
  double left = INFINITY, right = -INFINITY;
  for (int e = 0; e < 3; ++e) {
    int f = e == 2 ? 0 : e + 1;
    double px = t.tx[e], py = t.ty[e], qx = t.tx[f], qy = t.ty[f];
    if (py > qy) {
      double sx = px, sy = py;
      px = qx;
      py = qy;
      qx = sx;
      qy = sy;
    }
    if (qy < lo || py > hi) continue;
    double ax = px, bx = qx;
    if (qy > py) {
      double slope = (qx - px) / (qy - py);
      if (py < lo) ax = px + (lo - py) * slope;
      if (qy > hi) bx = px + (hi - py) * slope;
    }
    left = minD(left, minD(ax, bx));
    right = maxD(right, maxD(ax, bx));
  }
  if (!(left <= right)) return false;
  x0 = left - pad;
  x1 = right + pad;
  return true;
}

// What a vertex must satisfy for the float inside test to accept it, for
// rejecting whole nodes of the box tree. It must lie in the triangle's box
// grown by the rounding margin, and for each edge the float test's value
// differs from the exact n . p - off (n normal to the exact edge, of the
// edge's length) by at most 2.1 float steps of |n.x| |dx| + |n.y| |dy|, with
// d the offset from one of the edge's corners, which is at most the grown
// box's width: so n . p - off must stay below that bound. Away from a sharp
// corner this band is far thinner than the margin, so a long thin fan
// triangle opens few nodes beside it.
struct TreeQuery {
  double nx[3], ny[3];  // per edge: a normal pointing out of the triangle
  double off[3];        // per edge: n . p > off holds for points outside
  double tol[3];        // per edge: bound on the float test's error and the rounding here
  double x0, y0, x1, y1;
  double margin;

  TreeQuery(const EarTriangle& t, double m, double slack) : margin(m + slack) {
    double ax[3], ay[3];
    for (int e = 0; e < 3; ++e) {
      ax[e] = t.tx[e];
      ay[e] = t.ty[e];
    }
    x0 = minD(ax[0], minD(ax[1], ax[2])) - margin;
    x1 = maxD(ax[0], maxD(ax[1], ax[2])) + margin;
    y0 = minD(ay[0], minD(ay[1], ay[2])) - margin;
    y1 = maxD(ay[0], maxD(ay[1], ay[2])) + margin;
    double width = maxD(x1 - x0, y1 - y0);
    // The corners come in clockwise order (the turn is negative), so the
    // outside of edge (p, q) lies to its left.
    for (int e = 0; e < 3; ++e) {
      int f = e == 2 ? 0 : e + 1;
      double dx = ax[f] - ax[e], dy = ay[f] - ay[e];
      nx[e] = -dy;
      ny[e] = dx;
      off[e] = nx[e] * ax[e] + ny[e] * ay[e];
      double rounding = 1e-12 * (fabs(nx[e] * ax[e]) + fabs(ny[e] * ay[e]) +
                                 fabs(nx[e]) * fabs(x1 - x0) + fabs(ny[e]) * fabs(y1 - y0));
      tol[e] = 2.5 * kFloatEps * (fabs(nx[e]) + fabs(ny[e])) * width + rounding + 1e-300;
    }
  }

  // The same bounds for the float arithmetic of hits(), loosened by more
  // than its rounding for any coordinate within `reach` of the origin: the
  // triangle's box grows by more than the rounding of its corners to float
  // (node boxes are floats already, and comparing floats is exact), each
  // edge's bound by a bound on the rounding of its sum (seven float
  // roundings, of the normal, the offset, two products, a sum and a
  // difference, each at most a float step of `scale`).
  float fx0, fy0, fx1, fy1;
  float fnx[3], fny[3], fOff[3], fTol[3];

  void prepareFloat(double reach) {
    double pad = 0x1p-20 * (reach + margin);
    fx0 = static_cast<float>(x0 - pad);
    fy0 = static_cast<float>(y0 - pad);
    fx1 = static_cast<float>(x1 + pad);
    fy1 = static_cast<float>(y1 + pad);
    for (int e = 0; e < 3; ++e) {
      fnx[e] = static_cast<float>(nx[e]);
      fny[e] = static_cast<float>(ny[e]);
      fOff[e] = static_cast<float>(off[e]);
      double scale = (fabs(nx[e]) + fabs(ny[e])) * (reach + margin + 2 * pad) + fabs(off[e]);
      fTol[e] = static_cast<float>((tol[e] + 0x1p-20 * scale) * (1 + 0x1p-20));
    }
  }

  static float lesser(float a, float b) { return b < a ? b : a; }

  // Bit j is set when the box of child j of a group may hold a vertex the
  // float test accepts and the child still holds a vertex: a box beyond the
  // grown box or wholly beyond one edge's bound is left out. The deepest
  // corner of a box on the inner side of an edge gives the least of n . p,
  // so no branch is needed and the compiler tests the children side by
  // side. An empty padding box (infinite corners) lies beyond every box.
  unsigned hits(const float* gx0, const float* gy0, const float* gx1, const float* gy1,
                const int* live) const {
    int in[kFan];
    for (int j = 0; j < kFan; ++j) {
      float bx0 = gx0[j], bx1 = gx1[j], by0 = gy0[j], by1 = gy1[j];
      int hit = (bx0 <= fx1) & (bx1 >= fx0) & (by0 <= fy1) & (by1 >= fy0) & (live[j] != 0);
      for (int e = 0; e < 3; ++e) {
        float least = lesser(fnx[e] * bx0, fnx[e] * bx1) + lesser(fny[e] * by0, fny[e] * by1);
        hit &= least - fOff[e] <= fTol[e];
      }
      in[j] = hit;
    }
    unsigned mask = 0;
    for (int j = 0; j < kFan; ++j) mask |= static_cast<unsigned>(in[j]) << j;
    return mask;
  }
};

// The triangle's corners are never inside it (each lies on two of its
// edges, where the float test gives exactly zero), so a node whose live
// vertices are all corners cannot answer yes: on a fan around one vertex
// the nodes holding the fan's centre would otherwise be opened on every
// level for every candidate.
struct Corners {
  int v[3];

  // How many corners node `node` holds whose runs are 1 << shift vertices.
  int in(int node, int shift) const {
    return ((v[0] >> shift) == node) + ((v[1] >> shift) == node) + ((v[2] >> shift) == node);
  }
};

// The same question answered with the box tree: only nodes whose box can
// hold a point the float test calls inside are opened. The root's box holds
// the whole ring, so the search starts with its children.
// *work grows by the boxes and vertices tested.
bool anyInsideTree(const Ring& r, const EarTriangle& t, double margin, const Corners& corners,
                   int* work) {
  TreeQuery q(t, margin, r.slack);
  q.prepareFloat(r.reach);
  int stackLevel[kMaxLevels * kFan];
  int stackNode[kMaxLevels * kFan];
  int top = 0;
  stackLevel[top] = r.levels - 1;
  stackNode[top++] = 0;
  while (top > 0) {
    --top;
    int level = stackLevel[top], node = stackNode[top];
    int first = node * kFan;
    *work += kFan;
    if (level == 0) {
      // The diagonal test of the run's vertices first, without branches;
      // removed vertices and the padding are NaN and fail it.
      unsigned pass = t.diagonalPasses8Scalar(r.x + first, r.y + first);
      for (; pass != 0; pass &= pass - 1) {
        int v = first + __builtin_ctz(pass);
        if (t.insideEdge(0, r.x[v], r.y[v]) & t.insideEdge(1, r.x[v], r.y[v])) return true;
      }
      continue;
    }
    int at = r.levelStart[level - 1] + first;
    unsigned open = q.hits(r.boxX0 + at, r.boxY0 + at, r.boxX1 + at, r.boxY1 + at, r.live + at);
    for (; open != 0; open &= open - 1) {
      int j = __builtin_ctz(open);
      if (r.live[at + j] <= corners.in(first + j, kFanBits * level)) continue;
      stackLevel[top] = level - 1;
      stackNode[top++] = first + j;
    }
  }
  return false;
}

// Whether one of the entries [e, end) lies in the box (x0, y0, x1, y1) and
// strictly inside the triangle. One branch for the box: which of its sides
// turns a vertex away follows no pattern.
inline bool anyEntryInside(const CellEntry* e, const CellEntry* end, const EarTriangle& t,
                           const double* box) {
  for (; e != end; ++e) {
    int inBox = (e->x >= box[0]) & (e->x <= box[2]) & (e->y >= box[1]) & (e->y <= box[3]);
    if (inBox && t.contains(e->x, e->y)) return true;
  }
  return false;
}

// Whether some vertex in the cells under the triangle lies strictly inside
// it: 1 when one does, 0 when none does, -1 when `budget` units of work
// (a row, a cell or a vertex each) ran out before the answer. Every point
// the float test can call inside lies within `margin` of the exact
// triangle, so per row of cells only the columns under the triangle's part
// in that row (grown by the margin and a bound on the rounding of the band
// arithmetic) can hold one: a long thin fan triangle visits the cells along
// it rather than every cell of its box.
int scanBand(const Ring& r, const EarTriangle& t, double margin, const double* box, int budget) {
  double x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
  int r0 = cellRow(r, y0), r1 = cellRow(r, y1);
  double pad = margin + r.slack;
  for (int row = r0; row <= r1; ++row) {
    double lo = row == r0 ? y0 : maxD(y0, r.minY + row / r.cellScaleY - r.slack);
    double hi = row == r1 ? y1 : minD(y1, r.minY + (row + 1) / r.cellScaleY + r.slack);
    double bx0, bx1;
    budget -= 4;
    if (!bandExtent(t, lo - pad, hi + pad, pad, bx0, bx1)) continue;
    int c0 = cellColumn(r, maxD(bx0, x0)), c1 = cellColumn(r, minD(bx1, x1));
    const int* start = r.cellStart + row * r.columns;
    const int* count = r.cellCount + row * r.columns;
    for (int col = c0; col <= c1; ++col) {
      budget -= 1 + count[col];
      if (budget < 0) return -1;
      const CellEntry* e = r.entries + start[col];
      if (anyEntryInside(e, e + count[col], t, box)) return 1;
    }
  }
  return 0;
}

// The directions from the ring's centre of three corners, each taken within
// half a turn of the first, as [lo, hi] (hi - lo in *span) widened on both
// sides by asin(reach / distance) <= pi / 2 * reach / distance, for points
// within `reach` of the corners' triangle and at least `distance` from the
// centre; lo is brought into [0, 4). False when the corners span too much of
// the turn for their range to say anything.
bool cornerArc(const Ring& r, const double* x, const double* y, double reach, double distance,
               double& lo, double& hi, double* span) {
  double a0 = directionOf(x[0] - r.centreX, y[0] - r.centreY);
  lo = hi = a0;
  for (int e = 1; e < 3; ++e) {
    // Within half a turn of the first corner, as all directions of the
    // triangle are.
    double a = directionOf(x[e] - r.centreX, y[e] - r.centreY);
    if (a - a0 > 2) a -= 4;
    if (a0 - a > 2) a += 4;
    lo = minD(lo, a);
    hi = maxD(hi, a);
  }
  if (!(hi - lo < 1.9)) return false;
  if (span != nullptr) *span = hi - lo;
  double grow = M_PI / 2 * reach / distance * (1 + 1e-9) + kDirectionSlack;
  lo -= grow;
  hi += grow;
  if (lo < 0) {
    lo += 4;
    hi += 4;
  }
  return lo >= 0;
}

// The directions from the ring's centre of every point the float test may
// call inside the triangle, as [lo, hi] with lo in [0, 4) and hi - lo under
// half a turn; false when the centre lies in the grown box of the triangle.
// Every such point lies in that box, within `margin` of the triangle, and
// the triangle spans less than half a turn from a centre outside it, so
// the point's direction lies within asin(margin / d) <= pi / 2 * margin / d
// of the corners' range, d the distance from the centre to the box (at
// least the larger of its x and y gaps).
bool directionRange(const Ring& r, const EarTriangle& t, double margin, const double* box,
                    double& lo, double& hi, double* span = nullptr) {
  double d = maxD(maxD(box[0] - r.centreX, r.centreX - box[2]),
                  maxD(box[1] - r.centreY, r.centreY - box[3]));
  if (!(d > 4 * margin)) return false;
  const double x[3] = {t.tx[0], t.tx[1], t.tx[2]};
  const double y[3] = {t.ty[0], t.ty[1], t.ty[2]};
  return cornerArc(r, x, y, margin, d, lo, hi, span);
}

// Bound on how far from each edge's line, on its outer side, the float
// inside test may accept a point of the box (grown by the rounding margin)
// where every point it accepts lies: TreeQuery's bound on that test's error
// over the edge's length, 2.5 float steps of |n.x| + |n.y| <= 1.5 |n| of the
// box's width and 1e-12 of |n| (|a.x| + |a.y| + the box's width and
// height), with a the edge's corner.
inline double edgeReach(const Ring& r, const double* box) {
  double extent = maxD(box[2] - box[0], box[3] - box[1]) + 2 * r.slack;
  return 4 * kFloatEps * extent + 2e-12 * (r.reach + extent) + 1e-250;
}

// Like directionRange, from the triangle with each edge moved out by
// edgeReach, which holds every point the float test accepts: corner p
// moves out along its angle's bisector to p - (u + v) d / |u x v|, u and v
// the unit vectors along its edges. A sliver along a spike of a star is
// long in the direction of its sharp corner, which moves far, and narrow
// across, where the margin of directionRange widens it as much as along.
// The moved corners are off by a few double steps of their move and
// coordinates; false when a corner is too sharp for that to be small or
// the centre is not clear of the moved triangle's box. Kept out of line: it
// is the rare path, and inlined into the inside search it slowed every
// other candidate by a few percent.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool inflatedDirectionRange(const Ring& r, const EarTriangle& t, const double* box, double& lo,
                            double& hi) {
  double d = edgeReach(r, box);
  double px[3], py[3];
  double error = 0;
  for (int i = 0; i < 3; ++i) {
    int a = i == 2 ? 0 : i + 1, b = i == 0 ? 2 : i - 1;
    double ux = static_cast<double>(t.tx[a]) - t.tx[i], uy = static_cast<double>(t.ty[a]) - t.ty[i];
    double vx = static_cast<double>(t.tx[b]) - t.tx[i], vy = static_cast<double>(t.ty[b]) - t.ty[i];
    double lu = sqrt(ux * ux + uy * uy), lv = sqrt(vx * vx + vy * vy);
    ux /= lu;
    uy /= lu;
    vx /= lv;
    vy /= lv;
    double sine = fabs(ux * vy - uy * vx);
    if (!(sine > 1e-6)) return false;
    double move = d / sine;
    px[i] = t.tx[i] - (ux + vx) * move;
    py[i] = t.ty[i] - (uy + vy) * move;
    error = maxD(error, 2 * move * 1e-9 + 1e-15 * (fabs(px[i]) + fabs(py[i])));
  }
  error += 1e-15 * (fabs(r.centreX) + fabs(r.centreY));
  double x0 = minD(px[0], minD(px[1], px[2])) - error, x1 = maxD(px[0], maxD(px[1], px[2])) + error;
  double y0 = minD(py[0], minD(py[1], py[2])) - error, y1 = maxD(py[0], maxD(py[1], py[2])) + error;
  double gap = maxD(maxD(x0 - r.centreX, r.centreX - x1), maxD(y0 - r.centreY, r.centreY - y1));
  if (!(gap > 4 * error)) return false;
  return cornerArc(r, px, py, error, gap, lo, hi, nullptr);
}

// The bins holding the directions [lo, hi] of directionRange: [b0, b1] and,
// when the range passes a whole turn, [0, b2] (b2 is -1 otherwise).
struct BinRange {
  int b0, b1, b2;

  BinRange(const Ring& r, double lo, double hi) {
    b0 = binOfDirection(r, lo);
    b1 = hi < 4 ? binOfDirection(r, hi) : r.bins - 1;
    b2 = hi < 4 ? -1 : binOfDirection(r, hi - 4);
  }

  int size() const { return b1 - b0 + 1 + (b2 + 1); }
};

// Like scanBand over the bins b0 to b1: 1 when a vertex in them lies inside
// the triangle, 0 when none does, -1 when they hold more than `budget` (a
// bin or a vertex each). Their slots are scanned eight at a time, the last
// group running into the next bins: their vertices are still in the ring,
// so one inside is as good an answer.
int scanBins(const Ring& r, const EarTriangle& t, const float* box, int b0, int b1, int& budget) {
  for (int b = b0; b <= b1; ++b) budget -= 1 + r.binCount[b];
  if (budget < 0) return -1;
  for (int i = r.binStart[b0], end = r.binStart[b1 + 1]; i < end; i += kFan) {
    unsigned pass = t.boxedDiagonalPasses8(r.binX + i, r.binY + i, box);
    for (; pass != 0; pass &= pass - 1) {
      int at = i + __builtin_ctz(pass);
      if (t.insideEdge(0, r.binX[at], r.binY[at]) & t.insideEdge(1, r.binX[at], r.binY[at])) {
        return 1;
      }
    }
  }
  return 0;
}

// Whether the bins are at most kPolarBins and hold at most kTreeEntries
// vertices, which scanBins then gets through within its budget.
bool binsHoldFew(const Ring& r, const BinRange& bins) {
  if (bins.size() > kPolarBins) return false;
  int entries = 0;
  for (int b = bins.b0; b <= bins.b1; ++b) entries += 1 + r.binCount[b];
  for (int b = 0; b <= bins.b2; ++b) entries += 1 + r.binCount[b];
  return entries <= kTreeEntries;
}

// The inside test over the bins of the triangle's directions, or -1 when
// they are too many or hold too many vertices for a cheap answer.
int anyInsidePolar(const Ring& r, const EarTriangle& t, double margin, const double* box) {
  double lo, hi;
  double span = 4;
  bool few = directionRange(r, t, margin + r.slack, box, lo, hi, &span) &&
             BinRange(r, lo, hi).size() <= kPolarBins;
  // A sliver's margin widens its directions as much as its length; moving
  // its edges out instead keeps them narrow, when its corners span few bins.
  if (!few && span * r.binScale < kPolarBins / 2) {
    few = inflatedDirectionRange(r, t, box, lo, hi) && binsHoldFew(r, BinRange(r, lo, hi));
  }
  if (!few) return -1;
  BinRange bins(r, lo, hi);
  int budget = kTreeEntries;
  // The box in floats, rounded outwards (a float outside it is outside the
  // box of doubles).
  float floatBox[4] = {nextafterf(static_cast<float>(box[0]), -INFINITY),
                       nextafterf(static_cast<float>(box[1]), -INFINITY),
                       nextafterf(static_cast<float>(box[2]), INFINITY),
                       nextafterf(static_cast<float>(box[3]), INFINITY)};
  int found = scanBins(r, t, floatBox, bins.b0, bins.b1, budget);
  if (found != 0 || bins.b2 < 0) return found;
  return scanBins(r, t, floatBox, 0, bins.b2, budget);
}

// ---- The pole of a fan ----------------------------------------------------
//
// After cutting an ear the walk keeps its apex, so it may cut a long fan of
// ears around one vertex: on the building's rings and round halls, the last
// few hundred ears of the walk fan from one apex across the whole ring. Each
// of those candidates is a long thin triangle (apex, cur, next) whose box
// holds many vertices. From the apex, though, a point the float test
// accepts lies within the wedge between the directions of cur and next,
// widened by the test's rounding over the point's distance, so the pole
// (the ring's vertices sorted by direction from the apex) answers each
// candidate from the few vertices of its wedge.

// Ears a fan must have cut before the walk builds its pole, at least, and
// the share of the ring's size they must reach: the pole costs about a
// candidate's search per kPoleShare vertices it sorts, and a fan that has
// cut that many ears is likely to cut as many more.
const int kPoleRun = 8;
const int kPoleShare = 16;
// Vertices near the apex a pole may test one by one at every candidate; a
// pole with more (points crowding the apex, or a ring whose box is not
// finite) is not used.
const int kPoleNear = 32;

inline unsigned long long poleKey(float direction) {
  unsigned bits;
  memcpy(&bits, &direction, sizeof bits);
  return static_cast<unsigned long long>(bits) << 32;
}

// Sorts the `size` vertices still in the ring but `apex` by their direction
// from it, keeping apart those within poleRadius of it (in x and y), whose
// direction says little. A pole that would test more than kPoleNear of
// those stays unused; the apex keeps it, so it is not built again.
void buildPole(Ring& r, int apex, int size) {
  double ax = r.x[apex], ay = r.y[apex];
  r.poleApex = apex;
  r.poleRadius = maxD(r.width, r.height) * 0x1p-10;
  r.poleUsable = r.poleRadius > 0 && r.poleRadius < INFINITY;
  r.poleCount = 0;
  r.poleNearCount = 0;
  r.work += size;
  for (int i = r.next[apex], k = 1; k < size && r.poleUsable; i = r.next[i], ++k) {
    double dx = r.x[i] - ax, dy = r.y[i] - ay;
    if (!(maxD(fabs(dx), fabs(dy)) >= r.poleRadius)) {
      r.poleNear[r.poleNearCount++] = i;
      r.poleUsable = r.poleNearCount <= kPoleNear;
      continue;
    }
    // + 0 turns a direction of -0 into 0, which sorts first.
    float direction = static_cast<float>(directionOf(dx, dy) + 0.0);
    r.pole[r.poleCount++] = poleKey(direction) | static_cast<unsigned>(i);
  }
  if (r.poleUsable) std::sort(r.pole, r.pole + r.poleCount);
}

// Whether an entry of the pole with a direction in [lo, hi] lies inside the
// triangle; *work grows by the entries tested.
bool anyInsidePoleRange(const Ring& r, const EarTriangle& t, double lo, double hi, int* work) {
  const unsigned long long* begin = r.pole;
  const unsigned long long* end = begin + r.poleCount;
  const unsigned long long* e = std::lower_bound(begin, end, poleKey(static_cast<float>(lo)));
  unsigned long long last = poleKey(static_cast<float>(hi)) | 0xffffffffULL;
  for (; e != end && *e <= last; ++e) {
    ++*work;
    int v = static_cast<int>(*e & 0xffffffffULL);
    if (t.contains(r.x[v], r.y[v])) return true;
  }
  return false;
}

// Whether an entry of the pole with a direction in [lo, hi] lies inside:
// lo in [-4, 8), hi - lo below 4, directions taken round the turn.
bool anyInsidePoleArc(const Ring& r, const EarTriangle& t, double lo, double hi, int* work) {
  if (lo >= 4) {
    lo -= 4;
    hi -= 4;
  }
  if (lo < 0) {
    lo += 4;
    hi += 4;
  }
  if (anyInsidePoleRange(r, t, lo, minD(hi, 4), work)) return true;
  return hi >= 4 && anyInsidePoleRange(r, t, 0, hi - 4, work);
}

// The inside test of a candidate whose corner prev is the pole's apex: 1
// when a vertex lies inside, 0 when none does, -1 when the pole cannot
// tell. A point the float test accepts lies in the box grown by the
// rounding margin, and there, by the bounds of TreeQuery, within d (below)
// of the inner side of each of the two edges through the apex. At a
// distance rho >= poleRadius from the apex, each of those two half-planes
// holds the directions of half a turn widened by asin(d / rho) <= pi / 2 *
// d / poleRadius at its edge (directionOf changes by at most as much as
// the angle). They meet in the wedge from next's direction to cur's, so
// widened, and when the wedge is thinner than twice that also in the
// opposite wedge, narrowed by as much (directionOf's opposite of a
// direction is 2 more). Points nearer the apex are tested one by one.
int anyInsidePole(Ring& r, const EarTriangle& t, const double* box) {
  double ax = t.tx[2], ay = t.ty[2];
  double d = edgeReach(r, box);
  if (!(d < r.poleRadius * 0x1p-6)) return -1;
  double grow = M_PI / 2 * d / r.poleRadius * (1 + 1e-9) + kDirectionSlack;
  double cur = directionOf(t.tx[0] - ax, t.ty[0] - ay);
  double next = directionOf(t.tx[1] - ax, t.ty[1] - ay);
  if (!(cur >= 0 && next >= 0)) return -1;
  if (cur < next) cur += 4;
  int work = 0;
  bool inside = false;
  for (int k = 0; k < r.poleNearCount && !inside; ++k) {
    ++work;
    inside = t.contains(r.x[r.poleNear[k]], r.y[r.poleNear[k]]);
  }
  if (!inside) inside = anyInsidePoleArc(r, t, next - grow, cur + grow, &work);
  if (!inside && cur - next <= 2 * grow + kDirectionSlack) {
    inside = anyInsidePoleArc(r, t, cur + 2 - grow, next + 2 + grow, &work);
  }
  r.work += work;
  return inside ? 1 : 0;
}

// The inside test of a sliver, whose float test may accept points far along
// its line: a scan of every vertex while the ring's allowance lasts, then
// the tree search within the sliver's box (where every point inside the
// exact triangle lies). A ring whose box is not finite has no such box, and
// its slivers then stay uncut.
bool anyInsideSliver(Ring& r, const EarTriangle& t, const Corners& corners) {
  if (r.scanAllowance >= r.n) {
    r.scanAllowance -= r.n;
    r.work += r.n;
    // Eight at a time: the coordinates are padded to whole groups with NaN,
    // which fails the test.
    for (int i = 0; i < r.n; i += kFan) {
      for (unsigned pass = t.diagonalPasses8(r.x + i, r.y + i); pass != 0; pass &= pass - 1) {
        int v = i + __builtin_ctz(pass);
        if (t.insideEdge(0, r.x[v], r.y[v]) & t.insideEdge(1, r.x[v], r.y[v])) return true;
      }
    }
    return false;
  }
  if (!(isfinite(r.width) && isfinite(r.height) && isfinite(r.slack))) return true;
  int work = 0;
  bool inside = anyInsideTree(r, t, 0, corners, &work);
  r.work += work;
  return inside;
}

// Whether some vertex still in the ring lies strictly inside the triangle.
// A triangle spanning a few direction bins with few vertices scans them.
// Otherwise, a triangle over a few cells with few vertices scans its cells;
// any other has its cells scanned within twice the work the box tree has
// needed per search lately (where the boxes of runs of vertices are wide, a
// triangle through them opens many, while a scan visits only the cells
// along it; on a round ring the scan meets full cells and gives way soon),
// and the tree answers when the scan ran out.
bool anyInsideLarge(Ring& r, const EarTriangle& t, double margin, const Corners& corners) {
  if (margin < 0) return anyInsideSliver(r, t, corners);
  double box[4] = {minD(t.tx[0], minD(t.tx[1], t.tx[2])) - margin,
                   minD(t.ty[0], minD(t.ty[1], t.ty[2])) - margin,
                   maxD(t.tx[0], maxD(t.tx[1], t.tx[2])) + margin,
                   maxD(t.ty[0], maxD(t.ty[1], t.ty[2])) + margin};
  if (r.binState == kBinsLater) buildBins(r);
  if (r.binState == kBinsBuilt) {
    int polar = anyInsidePolar(r, t, margin, box);
    if (polar >= 0) return polar == 1;
  }
  int r0 = cellRow(r, box[1]), r1 = cellRow(r, box[3]);
  int boxC0 = cellColumn(r, box[0]), boxC1 = cellColumn(r, box[2]);
  bool small = (r1 - r0 + 1) * (boxC1 - boxC0 + 1) <= kTreeCells;
  if (small) {
    int entries = 0;
    for (int row = r0; row <= r1; ++row) {
      for (int col = boxC0; col <= boxC1; ++col) entries += r.cellCount[row * r.columns + col];
    }
    small = entries <= kTreeEntries;
  }
  int found = scanBand(r, t, margin, box, small ? INT_MAX : 2 * r.treeWork);
  if (found >= 0) return found == 1;
  int work = 0;
  bool inside = anyInsideTree(r, t, margin, corners, &work);
  r.treeWork += (work - r.treeWork) / 8;
  r.work += work;
  return inside;
}

// anyInsideLarge for a candidate whose corner prev is the apex of a fan
// whose ears take `fan` indices so far: once the fan is long enough the
// apex gets its pole, and while it has it the pole answers.
bool anyInsideFan(Ring& r, const EarTriangle& t, double margin, const Corners& corners, int size,
                  int fan) {
  int apex = corners.v[0];
  if (fan >= 3 * kPoleRun && fan * kPoleShare >= 3 * size && apex != r.poleApex) {
    buildPole(r, apex, size);
  }
  if (apex == r.poleApex && r.poleUsable && margin >= 0) {
    double box[4] = {minD(t.tx[0], minD(t.tx[1], t.tx[2])) - margin,
                     minD(t.ty[0], minD(t.ty[1], t.ty[2])) - margin,
                     maxD(t.tx[0], maxD(t.tx[1], t.tx[2])) + margin,
                     maxD(t.ty[0], maxD(t.ty[1], t.ty[2])) + margin};
    int pole = anyInsidePole(r, t, box);
    if (pole >= 0) return pole == 1;
  }
  return anyInsideLarge(r, t, margin, corners);
}

// The clipping walk over a prepared large ring; with kSeal it lists the
// vertices it drops, and those still in the ring when it ends, in `dropped`
// (ring indices) and counts them in `drops`.
template <bool kSeal>
int clipLarge(Ring& r, unsigned short* out, int* dropped, int* drops) {
  int size = r.n;
  int lastSize = size;
  int stall = 0;
  int k = 0;
  int prev = 0;
  int cur = 1;
  bool lastDrop = false;
  // Where the ears cut around the current prev begin in `out`.
  int fanStart = 0;
  while (size > 2) {
    // Give up after a whole pass over the ring that removed nothing.
    if (size != lastSize) {
      stall = 0;
    } else {
      if (stall > size) break;
      ++stall;
    }
    int nx = r.next[cur];
    ++r.work;
    lastSize = size;
    float ax = r.x[prev], ay = r.y[prev], bx = r.x[cur], by = r.y[cur];
    float cx = r.x[nx], cy = r.y[nx];
    double w = turnOf(ax, ay, bx, by, cx, cy);
    bool cut = fabs(w) < kDegenerateArea;  // a spike or a repeated point: no triangle
    if (kSeal && cut) dropped[(*drops)++] = cur;
    lastDrop = cut;
    if (!cut && w < 0) {
      EarTriangle t(ax, ay, bx, by, cx, cy);
      Corners corners = {{prev, cur, nx}};
      bool empty = r.convex && convexCandidateIsEmpty(r, size, prev, nx);
      if (empty || !anyInsideFan(r, t, roundingMargin(ax, ay, bx, by, cx, cy, w), corners, size,
                                 k - fanStart)) {
        out[k++] = r.number[prev];
        out[k++] = r.number[cur];
        out[k++] = r.number[nx];
        cut = true;
      }
    }
    if (cut) {
      r.next[prev] = nx;
      r.before[nx] = prev;
      removeFromGrid(r, cur);
      --size;
    } else {
      // A reflex corner, or a convex one with a vertex inside.
      prev = cur;
      fanStart = k;
    }
    cur = nx;
  }
  // The vertices left in the ring end on the same edges as dropped ones
  // when the ring's last step was a drop (what was left lay on one line) or
  // the walk gave up; after a last ear they are its corners.
  if (kSeal && (lastDrop || size > 2)) {
    for (int i = 0, p = prev; i < size; ++i, p = r.next[p]) dropped[(*drops)++] = p;
  }
  return k;
}

// ---- Shop-sized rings ----------------------------------------------------

// The vertices still in the ring, in ring order: position i is followed by
// i + 1 and the last by the first.
struct CompactRing {
  float x[kCompactRing];
  float y[kCompactRing];
  unsigned short number[kCompactRing];
  int size;

  // One loop over the three arrays: the moves are a few dozen bytes, where
  // three library calls cost more than the moving (GCC would turn the loop
  // back into them).
#if defined(__GNUC__) && !defined(__clang__)
  __attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
  void
  remove(int i) {
    --size;
    for (int j = i; j < size; ++j) {
      x[j] = x[j + 1];
      y[j] = y[j + 1];
      number[j] = number[j + 1];
    }
  }

  // Blocks of eight: first the diagonal test of all eight without branches
  // (the compiler keeps it in registers), then the two ring edges only for
  // the few that pass it; with kPacked, the packed test while kPackedScan
  // vertices are left.
  template <bool kPacked>
  bool anyInside(const EarTriangle& t) const {
    int i = 0;
    bool packed = kPacked && size >= kPackedScan;
    for (; i + 8 <= size; i += 8) {
      unsigned pass =
          packed ? t.diagonalPasses8(x + i, y + i) : t.diagonalPasses8Scalar(x + i, y + i);
      for (; pass != 0; pass &= pass - 1) {
        int j = i + __builtin_ctz(pass);
        if (t.insideEdge(0, x[j], y[j]) & t.insideEdge(1, x[j], y[j])) return true;
      }
    }
    for (; i < size; ++i) {
      if (t.contains(x[i], y[i])) return true;
    }
    return false;
  }
};

// The walk over a shop-sized ring; with kSeal as in clipLarge, listing the
// vertex numbers it drops. Rings that start below kPackedScan vertices take
// the scalar test alone (kPacked false), as before it was added.
template <bool kSeal, bool kPacked>
int clipCompact(CompactRing& r, unsigned short* out, int* dropped, int* drops) {
  bool lastDrop = false;
  int lastSize = r.size;
  int stall = 0;
  int k = 0;
  int prev = 0;
  int cur = 1;
  while (r.size > 2) {
    // Give up after a whole pass over the ring that removed nothing.
    if (r.size != lastSize) {
      stall = 0;
    } else {
      if (stall > r.size) break;
      ++stall;
    }
    int nx = cur + 1 == r.size ? 0 : cur + 1;
    lastSize = r.size;
    double w = turnOf(r.x[prev], r.y[prev], r.x[cur], r.y[cur], r.x[nx], r.y[nx]);
    bool cut = fabs(w) < kDegenerateArea;  // a spike or a repeated point: no triangle
    if (kSeal && cut) dropped[(*drops)++] = r.number[cur];
    bool drop = cut;
    if (!cut && w < 0) {
      EarTriangle t(r.x[prev], r.y[prev], r.x[cur], r.y[cur], r.x[nx], r.y[nx]);
      if (!r.template anyInside<kPacked>(t)) {
        out[k++] = r.number[prev];
        out[k++] = r.number[cur];
        out[k++] = r.number[nx];
        cut = true;
      }
    }
    if (!cut) {
      // A reflex corner, or a convex one with a vertex inside.
      prev = cur;
      cur = nx;
      continue;
    }
    lastDrop = drop;
    // Removing cur shifts everything after it down by one; the old next
    // takes cur's place unless cur was the last position.
    r.remove(cur);
    if (prev > cur) --prev;
    if (cur == r.size) cur = 0;
  }
  // The vertices left, as in clipLarge.
  if (kSeal && (lastDrop || r.size > 2)) {
    for (int i = 0; i < r.size; ++i) dropped[(*drops)++] = r.number[i];
  }
  return k;
}

// The scratch block of large rings stays with the thread between calls, up
// to this size (rings of about 14,000 vertices): a fresh block of a few
// hundred kilobytes comes from the system as untouched pages, whose first
// touches doubled the time taken to build a ring of 5,000 vertices.
const size_t kKeptScratch = 1 << 20;

struct Scratch {
  void* block = nullptr;
  size_t bytes = 0;
  ~Scratch() { free(block); }
};

// A block of at least `bytes`; `kept` says whether it is the thread's kept
// block (which the caller must not free) or its own.
void* takeScratch(size_t bytes, bool& kept) {
  thread_local Scratch scratch;
  kept = bytes <= kKeptScratch;
  if (!kept) return malloc(bytes);
  if (scratch.bytes < bytes) {
    free(scratch.block);
    scratch.block = malloc(bytes);
    scratch.bytes = scratch.block != nullptr ? bytes : 0;
  }
  return scratch.block;
}

thread_local long long sLastWork = 0;

// ---- T-junctions of a fill ------------------------------------------------
//
// When the walk drops a degenerate corner whose vertex is already a corner of
// written triangles (a point left collinear once its neighbours were cut,
// say), that vertex stays in the mesh but lies on, or within the drop's
// area bound of, an edge of another triangle that runs past it: a
// T-junction. Rasterised, the seam between the triangles that end at the
// vertex and the one that runs past it misses pixels now and then. A fill
// splits each triangle whose edge runs past such a vertex there, into two
// of the same turn: its own area, with edges that match its neighbours'
// exactly. The walk's other triangles stay as they are.

// A dropped vertex near a triangle edge, by x for the search.
struct Junction {
  double x, y;
  int vertex;
  bool taken;
};

inline double cross2(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
}

// The first untaken junction strictly inside edge (a, b) of the triangle
// (a, b, c) whose split keeps both halves turning as the triangle does, or
// -1. `list` is sorted by x.
int junctionOnEdge(const Junction* list, int count, const double* px, const double* py, int a,
                   int b, int c) {
  double ex = px[b] - px[a], ey = py[b] - py[a];
  double length2 = ex * ex + ey * ey;
  if (!(length2 > 0)) return -1;
  // Twice the area of (a, m, b) below the degenerate bound: m lies within
  // this distance of the edge's line.
  double reach = kDegenerateArea / sqrt(length2);
  double x0 = minD(px[a], px[b]) - reach, x1 = maxD(px[a], px[b]) + reach;
  double y0 = minD(py[a], py[b]) - reach, y1 = maxD(py[a], py[b]) + reach;
  int lo = 0, hi = count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (list[mid].x < x0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  double turn = cross2(px[a], py[a], px[b], py[b], px[c], py[c]);
  for (int j = lo; j < count && list[j].x <= x1; ++j) {
    const Junction& m = list[j];
    if (m.taken || m.y < y0 || m.y > y1 || m.vertex == a || m.vertex == b || m.vertex == c) {
      continue;
    }
    if (!(fabs(cross2(px[a], py[a], m.x, m.y, px[b], py[b])) < kDegenerateArea)) continue;
    double along = ((m.x - px[a]) * ex + (m.y - py[a]) * ey) / length2;
    if (!(along > 0 && along < 1)) continue;
    double first = cross2(px[a], py[a], m.x, m.y, px[c], py[c]);
    double second = cross2(m.x, m.y, px[b], py[b], px[c], py[c]);
    if (!(first * turn > 0 && second * turn > 0)) continue;
    return j;
  }
  return -1;
}

// The splits of finishFill with its scratch arrays: positions px, py and a
// used flag per vertex, and room for `drops` junctions. Returns the new k.
int splitJunctions(const IMVertex* first, int n, int step, unsigned short* out, int k,
                   const int* dropped, int drops, double* px, double* py, unsigned char* used,
                   Junction* list) {
  memset(used, 0, static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    px[i] = first[i * step].position.x;
    py[i] = first[i * step].position.y;
  }
  for (int i = 0; i < k; ++i) used[out[i]] = 1;
  int count = 0;
  for (int d = 0; d < drops; ++d) {
    int m = dropped[d];
    // A point repeated in the ring (a closed ring's last) sits on another
    // vertex of the mesh, never inside an edge.
    int before = m == 0 ? n - 1 : m - 1, after = m + 1 == n ? 0 : m + 1;
    bool repeated =
        (px[m] == px[before] && py[m] == py[before]) || (px[m] == px[after] && py[m] == py[after]);
    if (used[m] && !repeated) list[count++] = Junction{px[m], py[m], m, false};
  }
  if (count == 0) return k;
  if (count <= 16) {
    for (int i = 1; i < count; ++i) {
      Junction j = list[i];
      int at = i;
      for (; at > 0 && list[at - 1].x > j.x; --at) list[at] = list[at - 1];
      list[at] = j;
    }
  } else {
    qsort(list, static_cast<size_t>(count), sizeof(Junction), [](const void* l, const void* r) {
      double a = static_cast<const Junction*>(l)->x, b = static_cast<const Junction*>(r)->x;
      return (a > b) - (a < b);
    });
  }
  // Room for n - 2 triangles, what the callers reserve. Splits take
  // dropped vertices (removed without a triangle) and the two left at
  // the end, so a mesh needing more than that many is one whose walk
  // stalled; it keeps its last junctions.
  const int room = 3 * (n - 2);
  for (int t = 0; t < k && count > 0 && k + 3 <= room; t += 3) {
    for (int e = 0; e < 3 && k + 3 <= room; ++e) {
      int a = out[t + e], b = out[t + (e + 1) % 3], c = out[t + (e + 2) % 3];
      int j = junctionOnEdge(list, count, px, py, a, b, c);
      if (j < 0) continue;
      // (a, b, c) becomes (a, m, c) here and (m, b, c) at the end; both
      // are looked at again for further junctions.
      int m = list[j].vertex;
      list[j].taken = true;
      out[t + (e + 1) % 3] = static_cast<unsigned short>(m);
      out[k] = static_cast<unsigned short>(m);
      out[k + 1] = static_cast<unsigned short>(b);
      out[k + 2] = static_cast<unsigned short>(c);
      k += 3;
      e = -1;
    }
  }
  return k;
}

// Splits the triangles the walk wrote at out[0, k) (ring positions, the
// ring read as `step` says) at the T-junctions of the `drops` vertices it
// dropped or left, then turns positions into vertex numbers. The result
// stays within 3n - 6 indices, as the walk's.
int finishFill(const IMVertex* v, int n, int step, unsigned short* out, int k, const int* dropped,
               int drops) {
  const IMVertex* first = step > 0 ? v : v + n - 1;
  if (drops > 0 && k > 0) {
    if (n <= kCompactRing) {
      // Shop-sized rings, every closed one among them, keep off the heap.
      double px[kCompactRing], py[kCompactRing];
      unsigned char used[kCompactRing];
      Junction list[kCompactRing];
      k = splitJunctions(first, n, step, out, k, dropped, drops, px, py, used, list);
    } else {
      double* px = static_cast<double*>(malloc(static_cast<size_t>(n) * 2 * sizeof(double)));
      unsigned char* used = static_cast<unsigned char*>(malloc(static_cast<size_t>(n)));
      Junction* list =
          static_cast<Junction*>(malloc(static_cast<size_t>(drops) * sizeof(Junction)));
      if (px != nullptr && used != nullptr && list != nullptr) {
        k = splitJunctions(first, n, step, out, k, dropped, drops, px, px + n, used, list);
      }
      free(px);
      free(used);
      free(list);
    }
  }
  for (int i = 0; i < k; ++i) out[i] = first[out[i] * step].index;
  return k;
}

// The walk over the ring v read forwards (step 1) or backwards from its
// last vertex (step -1), with or without sealing its T-junctions.
template <bool kSeal>
int triangulateRing(const IMVertex* v, int n, int step, unsigned short* out) {
  CompactRing compact;
  if (n <= kCompactRing) {
    compact.size = n;
    const IMVertex* first = step > 0 ? v : v + n - 1;
    for (int i = 0; i < n; ++i) {
      const IMVertex& p = first[i * step];
      compact.x[i] = p.position.x;
      compact.y[i] = p.position.y;
      compact.number[i] = p.index;
    }
  }
  sLastWork = 0;
  if (n <= kSmallRing || (n <= kCompactRing && !strictlyConvex(compact.x, compact.y, n))) {
    if (!kSeal) {
      return n >= kPackedScan ? clipCompact<false, true>(compact, out, nullptr, nullptr)
                              : clipCompact<false, false>(compact, out, nullptr, nullptr);
    }
    // Sealing: the walk writes ring positions, mapped to vertex numbers
    // once the junctions are split.
    int dropped[kCompactRing];
    int drops = 0;
    for (int i = 0; i < n; ++i) compact.number[i] = static_cast<unsigned short>(i);
    int k = n >= kPackedScan ? clipCompact<true, true>(compact, out, dropped, &drops)
                             : clipCompact<true, false>(compact, out, dropped, &drops);
    return finishFill(v, n, step, out, k, dropped, drops);
  }

  // One block for every array of the ring and its grid.
  Ring r;
  r.n = n;
  int maxCells = n / kPerCell + 1;
  int maxBins = binCount(n);
  int nodes = treeNodes(n);
  int padded = wholeGroups(n);
  size_t bytes =
      static_cast<size_t>(nodes) * (4 * sizeof(float) + sizeof(int)) +
      static_cast<size_t>(padded) * 2 * sizeof(float) +
      static_cast<size_t>(n) * (3 * sizeof(int) + sizeof(CellEntry) + sizeof(unsigned short)) +
      static_cast<size_t>(maxCells) * 2 * sizeof(int) +
      static_cast<size_t>(n + kFan) * 2 * sizeof(float) + static_cast<size_t>(n) * 2 * sizeof(int) +
      static_cast<size_t>(maxBins + 1) * 2 * sizeof(int) +
      static_cast<size_t>(n) * (sizeof(unsigned long long) + sizeof(int));
  bool kept = false;
  void* block = takeScratch(bytes, kept);
  if (block == nullptr) return 0;
  r.pole = static_cast<unsigned long long*>(block);
  r.entries = reinterpret_cast<CellEntry*>(r.pole + n);
  r.boxX0 = reinterpret_cast<float*>(r.entries + n);
  r.boxY0 = r.boxX0 + nodes;
  r.boxX1 = r.boxY0 + nodes;
  r.boxY1 = r.boxX1 + nodes;
  r.x = r.boxY1 + nodes;
  r.y = r.x + padded;
  for (int i = n; i < padded; ++i) r.x[i] = r.y[i] = NAN;
  r.next = reinterpret_cast<int*>(r.y + padded);
  r.before = r.next + n;
  r.slot = r.before + n;
  r.cellStart = r.slot + n;
  r.cellCount = r.cellStart + maxCells;
  r.live = r.cellCount + maxCells;
  r.binX = reinterpret_cast<float*>(r.live + nodes);
  r.binY = r.binX + n + kFan;
  r.binSlot = reinterpret_cast<int*>(r.binY + n + kFan);
  r.binOf = r.binSlot + n;
  r.binStart = r.binOf + n;
  r.binCount = r.binStart + maxBins + 1;
  r.poleNear = r.binCount + maxBins + 1;
  r.number = reinterpret_cast<unsigned short*>(r.poleNear + n);
  buildRing(r, v, step);
  buildTree(r);
  r.binState = kBinsLater;
  r.poleApex = -1;
  r.convex = nearlyConvex(r);
  r.treeWork = 64;
  int doublings = 0;
  while (doublings < 31 && (1 << doublings) < n) ++doublings;
  r.scanAllowance = static_cast<long long>(kSliverScans) * doublings * n;
  r.work = 0;
  int k = 0;
  if (!kSeal) {
    k = clipLarge<false>(r, out, nullptr, nullptr);
  } else {
    int* dropped = static_cast<int*>(malloc(static_cast<size_t>(n) * sizeof(int)));
    if (dropped != nullptr) {
      int drops = 0;
      for (int i = 0; i < n; ++i) r.number[i] = static_cast<unsigned short>(i);
      k = clipLarge<true>(r, out, dropped, &drops);
      k = finishFill(v, n, step, out, k, dropped, drops);
      free(dropped);
    }
  }
  if (!kept) free(block);
  sLastWork = r.work;
  return k;
}

// Twice the signed area of the ring, positive when it runs counter-clockwise.
double signedArea2(const IMVertex* v, int n) {
  double sum = 0;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    sum += static_cast<double>(v[j].position.x) * v[i].position.y -
           static_cast<double>(v[i].position.x) * v[j].position.y;
  }
  return sum;
}

}  // namespace

int REUtils::triangulation(IMVertex* v, int n, unsigned short* out) {
  if (v == nullptr || out == nullptr || n < 3) return 0;
  return triangulateRing<false>(v, n, 1, out);
}

int REUtils::triangulationAnyWinding(IMVertex* v, int n, unsigned short* out) {
  if (v == nullptr || out == nullptr || n < 3) return 0;
  return triangulateRing<false>(v, n, signedArea2(v, n) > 0 ? -1 : 1, out);
}

long long REUtils::lastTriangulationWork() { return sLastWork; }

int REUtils::triangulationFill(IMVertex* v, int n, unsigned short* out) {
  if (v == nullptr || out == nullptr || n < 3) return 0;
  int step = signedArea2(v, n) > 0 ? -1 : 1;
  // The splits work on ring positions held in the index list.
  if (n > 65536) return triangulateRing<false>(v, n, step, out);
  return triangulateRing<true>(v, n, step, out);
}

}  // namespace IndoorMap

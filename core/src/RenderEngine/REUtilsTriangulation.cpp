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
// - large rings keep flat arrays (positions, successor numbers) in one
//   allocation and a list of their vertices sorted by a z-order key, so the
//   inside test visits only vertices near the candidate triangle. The search
//   box is widened by a bound on the rounding of the float inside test, and
//   the test falls back to a full scan when that bound is not small (removed
//   vertices hold NaN there, which never tests inside).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "REUtils.h"

namespace IndoorMap {

namespace {

// Twice the area below which a corner counts as degenerate.
const double kDegenerateArea = 0.01;
// Rings up to this size use the compact stack arrays, larger ones the
// z-order index.
const int kSmallRing = 96;
// Unit roundoff of float.
const double kFloatEps = 1.0 / 16777216.0;
// A double below this rounds to a negative float; between it and 0 the float
// result of the orientation underflows to -0, which does not count as a turn.
const double kNegativeFloat = -0x1p-150;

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

  // The closing edge (c, a) is the diagonal that cutting the ear would
  // create; most ring vertices lie beyond it, so it is tested first. The two
  // other edges are ring edges, which rarely reject anything.
  // 1 when p is inside, computed without branches.
  int insideMask(float px, float py) const {
    return insideEdge(2, px, py) & insideEdge(0, px, py) & insideEdge(1, px, py);
  }

  int insideEdge(int e, float px, float py) const {
    double dy = static_cast<float>(ty[e] - py);
    double dx = static_cast<float>(tx[e] - px);
    return dy * ex[e] - ey[e] * dx < kNegativeFloat;
  }

  bool contains(float px, float py) const {
    if (outsideEdge(2, px, py)) return false;
    if (outsideEdge(0, px, py)) return false;
    return !outsideEdge(1, px, py);
  }
};

// Scratch arrays of a large ring, all in one allocation.
struct Ring {
  float* x;
  float* y;
  int* next;  // ring successor
  uint32_t* zKey;
  int* zPrev;  // neighbours in z-key order, -1 at the ends
  int* zNext;
  // z-order grid: key = interleave(q(x), q(y)), q(c) = (c - min) * scale
  double minX, minY, scale;
};

inline uint32_t spreadBits(uint32_t v) {
  v &= 0xFFFF;
  v = (v | (v << 8)) & 0x00FF00FF;
  v = (v | (v << 4)) & 0x0F0F0F0F;
  v = (v | (v << 2)) & 0x33333333;
  v = (v | (v << 1)) & 0x55555555;
  return v;
}

// Monotone in each coordinate, so every point of a box has a key between
// the keys of the box's corners.
inline uint32_t gridCell(double c, double min, double scale) {
  double q = (c - min) * scale;
  if (!(q > 0)) return 0;
  if (q >= 65535) return 65535;
  return static_cast<uint32_t>(q);
}

inline uint32_t zKeyOf(const Ring& r, double x, double y) {
  return spreadBits(gridCell(x, r.minX, r.scale)) | (spreadBits(gridCell(y, r.minY, r.scale)) << 1);
}

// Sorts vertex numbers by key (LSD radix sort, 8 bits per pass).
void sortByKey(const uint32_t* key, int n, int* order, int* tmp) {
  int* src = order;
  int* dst = tmp;
  for (int shift = 0; shift < 32; shift += 8) {
    int count[257];
    memset(count, 0, sizeof(count));
    for (int i = 0; i < n; ++i) ++count[((key[src[i]] >> shift) & 0xFF) + 1];
    for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (int i = 0; i < n; ++i) dst[count[(key[src[i]] >> shift) & 0xFF]++] = src[i];
    int* t = src;
    src = dst;
    dst = t;
  }
  // Four passes leave the result in `order` again.
}

void buildIndex(Ring& r, int n, int* scratchA, int* scratchB) {
  float maxX = r.x[0], maxY = r.y[0];
  float minX = r.x[0], minY = r.y[0];
  for (int i = 1; i < n; ++i) {
    if (r.x[i] < minX) minX = r.x[i];
    if (r.x[i] > maxX) maxX = r.x[i];
    if (r.y[i] < minY) minY = r.y[i];
    if (r.y[i] > maxY) maxY = r.y[i];
  }
  double extent = static_cast<double>(maxX) - minX;
  double extentY = static_cast<double>(maxY) - minY;
  if (extentY > extent) extent = extentY;
  r.minX = minX;
  r.minY = minY;
  r.scale = extent > 0 ? 32767.0 / extent : 0.0;
  for (int i = 0; i < n; ++i) {
    r.zKey[i] = zKeyOf(r, r.x[i], r.y[i]);
    scratchA[i] = i;
  }
  sortByKey(r.zKey, n, scratchA, scratchB);
  for (int k = 0; k < n; ++k) {
    int i = scratchA[k];
    r.zPrev[i] = k > 0 ? scratchA[k - 1] : -1;
    r.zNext[i] = k + 1 < n ? scratchA[k + 1] : -1;
  }
}

// Half-width by which the box of a triangle must grow so that it holds every
// point the float inside test can classify as inside; negative when no small
// bound exists (a sliver whose rounded edges may meet far away).
double roundingMargin(float ax, float ay, float bx, float by, float cx, float cy, double w) {
  double abx = static_cast<double>(ax) - bx, aby = static_cast<double>(ay) - by;
  double bcx = static_cast<double>(bx) - cx, bcy = static_cast<double>(by) - cy;
  double cax = static_cast<double>(cx) - ax, cay = static_cast<double>(cy) - ay;
  double longest2 = fmax(abx * abx + aby * aby, fmax(bcx * bcx + bcy * bcy, cax * cax + cay * cay));
  // Twice the area, less what rounding may have added to the computed turn.
  double area2 = fabs(w) - 4 * kFloatEps * longest2;
  if (!(area2 > 0)) return -1;
  // rho bounds the rounding-induced angle of an edge over the sine of the
  // triangle's smallest angle.
  double rho = kFloatEps * longest2 / area2;
  if (rho * 16 >= 0.5) return -1;
  return 16 * rho * sqrt(longest2) / (1 - 16 * rho) + 1e-30;
}

void unlinkIndexed(Ring& r, int i) {
  int p = r.zPrev[i];
  int q = r.zNext[i];
  if (p >= 0) r.zNext[p] = q;
  if (q >= 0) r.zPrev[q] = p;
}

// Whether some vertex still in the ring other than the corners lies strictly
// inside the triangle; scans all n slots (removed ones hold NaN).
bool anyInsideScan(const Ring& r, int n, const EarTriangle& t) {
  for (int i = 0; i < n; ++i) {
    if (t.contains(r.x[i], r.y[i])) return true;
  }
  return false;
}

// The same answer from the z-order list: only vertices whose key lies within
// the keys of the widened triangle box can be inside.
bool anyInsideIndexed(const Ring& r, int cur, const EarTriangle& t, double margin) {
  double x0 = fmin(t.tx[0], fmin(t.tx[1], t.tx[2])) - margin;
  double x1 = fmax(t.tx[0], fmax(t.tx[1], t.tx[2])) + margin;
  double y0 = fmin(t.ty[0], fmin(t.ty[1], t.ty[2])) - margin;
  double y1 = fmax(t.ty[0], fmax(t.ty[1], t.ty[2])) + margin;
  uint32_t zMin = zKeyOf(r, x0, y0);
  uint32_t zMax = zKeyOf(r, x1, y1);
  for (int i = r.zNext[cur]; i >= 0 && r.zKey[i] <= zMax; i = r.zNext[i]) {
    if (r.x[i] >= x0 && r.x[i] <= x1 && r.y[i] >= y0 && r.y[i] <= y1 && t.contains(r.x[i], r.y[i]))
      return true;
  }
  for (int i = r.zPrev[cur]; i >= 0 && r.zKey[i] >= zMin; i = r.zPrev[i]) {
    if (r.x[i] >= x0 && r.x[i] <= x1 && r.y[i] >= y0 && r.y[i] <= y1 && t.contains(r.x[i], r.y[i]))
      return true;
  }
  return false;
}

bool isEar(const Ring& r, int n, int prev, int cur, int nx, double w) {
  EarTriangle t(r.x[prev], r.y[prev], r.x[cur], r.y[cur], r.x[nx], r.y[nx]);
  double margin = roundingMargin(r.x[prev], r.y[prev], r.x[cur], r.y[cur], r.x[nx], r.y[nx], w);
  if (margin >= 0) return !anyInsideIndexed(r, cur, t, margin);
  return !anyInsideScan(r, n, t);
}

void removeVertex(Ring& r, int prev, int cur) {
  r.next[prev] = r.next[cur];
  r.x[cur] = NAN;
  r.y[cur] = NAN;
  unlinkIndexed(r, cur);
}

// The clipping walk over a prepared ring of n >= 3 vertices.
int clipEars(Ring& r, const IMVertex* v, int n, unsigned short* out) {
  int size = n;
  int lastSize = n;
  int stall = 0;
  int k = 0;
  int prev = 0;
  int cur = 1;
  while (size > 2) {
    // Give up after a whole pass over the ring that removed nothing.
    if (size != lastSize) {
      stall = 0;
    } else {
      if (stall > size) break;
      ++stall;
    }
    int nx = r.next[cur];
    lastSize = size;
    double w = turnOf(r.x[prev], r.y[prev], r.x[cur], r.y[cur], r.x[nx], r.y[nx]);
    if (fabs(w) < kDegenerateArea) {
      // A spike or a repeated point: drop it without a triangle.
      removeVertex(r, prev, cur);
      --size;
    } else if (w < 0 && isEar(r, n, prev, cur, nx, w)) {
      out[k++] = v[prev].index;
      out[k++] = v[cur].index;
      out[k++] = v[nx].index;
      removeVertex(r, prev, cur);
      --size;
    } else {
      // A reflex corner, or a convex one with a vertex inside.
      prev = cur;
    }
    cur = nx;
  }
  return k;
}

// ---- Shop-sized rings ----------------------------------------------------

// The vertices still in the ring, in ring order: position i is followed by
// i + 1 and the last by the first.
struct CompactRing {
  float x[kSmallRing];
  float y[kSmallRing];
  unsigned short number[kSmallRing];
  int size;

  void remove(int i) {
    int tail = size - i - 1;
    memmove(x + i, x + i + 1, tail * sizeof(float));
    memmove(y + i, y + i + 1, tail * sizeof(float));
    memmove(number + i, number + i + 1, tail * sizeof(unsigned short));
    --size;
  }

  // Blocks of eight without branches inside let the compiler vectorise the
  // test; the first block with a hit ends the scan.
  bool anyInside(const EarTriangle& t) const {
    int i = 0;
    for (; i + 8 <= size; i += 8) {
      int hit = 0;
      for (int j = i; j < i + 8; ++j) hit |= t.insideMask(x[j], y[j]);
      if (hit) return true;
    }
    for (; i < size; ++i) {
      if (t.insideMask(x[i], y[i])) return true;
    }
    return false;
  }
};

int clipCompact(CompactRing& r, unsigned short* out) {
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
    if (!cut && w < 0) {
      EarTriangle t(r.x[prev], r.y[prev], r.x[cur], r.y[cur], r.x[nx], r.y[nx]);
      if (!r.anyInside(t)) {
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
    // Removing cur shifts everything after it down by one; the old next
    // takes cur's place unless cur was the last position.
    r.remove(cur);
    if (prev > cur) --prev;
    if (cur == r.size) cur = 0;
  }
  return k;
}

}  // namespace

int REUtils::triangulation(IMVertex* v, int n, unsigned short* out) {
  if (v == nullptr || out == nullptr || n < 3) return 0;
  if (n <= kSmallRing) {
    CompactRing r;
    r.size = n;
    for (int i = 0; i < n; ++i) {
      r.x[i] = v[i].position.x;
      r.y[i] = v[i].position.y;
      r.number[i] = v[i].index;
    }
    return clipCompact(r, out);
  }

  // One block for every per-vertex array: x, y, next, the key, the two z
  // links and two sort buffers.
  size_t perVertex = 2 * sizeof(float) + sizeof(uint32_t) + 5 * sizeof(int);
  void* block = malloc(perVertex * static_cast<size_t>(n));
  if (block == nullptr) return 0;
  Ring r;
  r.x = static_cast<float*>(block);
  r.y = r.x + n;
  r.next = reinterpret_cast<int*>(r.y + n);
  r.zKey = reinterpret_cast<uint32_t*>(r.next + n);
  r.zPrev = reinterpret_cast<int*>(r.zKey + n);
  r.zNext = r.zPrev + n;
  for (int i = 0; i < n; ++i) {
    r.x[i] = v[i].position.x;
    r.y[i] = v[i].position.y;
    r.next[i] = i + 1;
  }
  r.next[n - 1] = 0;
  buildIndex(r, n, r.zNext + n, r.zNext + 2 * n);

  int k = clipEars(r, v, n, out);
  free(block);
  return k;
}

}  // namespace IndoorMap

// Render vertices from features and the simple index generators (walls,
// outlines, road strips). Triangulation, ribbons and the geometric helpers
// live in REUtilsTriangulation.cpp, REUtilsRibbon.cpp and REUtilsHelpers.cpp.
#include "REUtils.h"

#include <math.h>

#include "IMFeature.h"

namespace IndoorMap {

namespace {

// The vertex carries its own number, so the index generators below copy the index field and need
// no base offset.
void setVertex(IMVertex& out, int number, const IMVector3X<double>& p, float z,
               const _GLKVector4f& color, const _GLKVector4f& lineColor) {
  // The cast wraps: number 65536 is stored as 0, so one batch can address at most 65536 vertices.
  out.index = static_cast<uint16_t>(number);
  out.mReserved0[0] = out.mReserved0[1] = 0;
  out.position.x = static_cast<float>(p.x);
  out.position.y = static_cast<float>(p.y);
  out.position.z = z;
  out.color = color;
  out.lineColor = lineColor;
}

// Writes one ring of the feature's points at height z.
void writeRing(IMFeature* f, IMVertex* v, int base, float z, const _GLKVector4f& color) {
  const IMGeometry& g = f->mGeometry;
  for (int i = 0; i < g.mPointsCount; ++i) {
    // Height comes from z alone; a z held by the feature's point is ignored.
    setVertex(v[i], base + i, g.mPoints[i], z, color, f->mStyle.mLineColor);
  }
}

}  // namespace

int REUtils::vertex(IMFeature* f, IMVertex* v, int base, int mode) {
  if (f == nullptr) return 0;
  int n = f->mGeometry.mPointsCount;
  // A null v still yields the count a filling call would return, so a caller can ask for the size
  // first.
  if (n <= 0 || f->mGeometry.mPoints == nullptr || v == nullptr) return mode == 0 ? n : 2 * n;
  const IMStyle& s = f->mStyle;
  if (mode == 0) {
    writeRing(f, v, base, s.mHeight, s.mTopColor);
    return n;
  }
  // Walls: the base ring carries the side colour and the top ring the top
  // colour; a negative mode exchanges the two fill colours.
  const _GLKVector4f& low = mode > 0 ? s.mSideColor : s.mTopColor;
  const _GLKVector4f& high = mode > 0 ? s.mTopColor : s.mSideColor;
  writeRing(f, v, base, 0.0f, low);
  // The top ring must start exactly n vertices after the base ring, because triangulationWall and
  // lineWall find the corner above v[i] at v[n + i].
  writeRing(f, v + n, base + n, s.mHeight, high);
  return 2 * n;
}

int REUtils::vertexFlat(IMFeature* f, IMVertex* v, int base) {
  if (f == nullptr) return 0;
  int n = f->mGeometry.mPointsCount;
  if (n <= 0 || f->mGeometry.mPoints == nullptr || v == nullptr) return n;
  // Slightly above the floor regions so flat shops are not hidden by them.
  writeRing(f, v, base, 0.2f, f->mStyle.mTopColor);
  return n;
}

int REUtils::triangulationWall(IMVertex* v, int n, unsigned short* out) {
  if (n <= 0) return 0;
  const IMVertex* top = v + n;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    // The last corner wraps to the first, which closes the wall without a repeated point in the
    // ring.
    int j = i + 1 == n ? 0 : i + 1;
    // Both triangles share the diagonal from v[j] to top[i] and turn the same way. With n = 4 and
    // base 0, the edge i = 3 gives (3, 0, 7) and (0, 4, 7).
    out[k++] = v[i].index;
    out[k++] = v[j].index;
    out[k++] = top[i].index;
    out[k++] = v[j].index;
    out[k++] = top[j].index;
    out[k++] = top[i].index;
  }
  return k;
}

int REUtils::line(IMVertex* v, int n, unsigned short* out) {
  if (n <= 0) return 0;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    out[k++] = v[i].index;
    out[k++] = v[i + 1 == n ? 0 : i + 1].index;
  }
  return k;
}

int REUtils::lineWall(IMVertex* v, int n, unsigned short* out) {
  if (n <= 0) return 0;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    out[k++] = v[i].index;
    out[k++] = v[n + i].index;
  }
  return k;
}

int REUtils::triangulationRoadSurface(IMVertex* v, int n, unsigned short* out) {
  if (n < 4) return 0;
  int k = 0;
  // Neighbouring triangles share an edge but turn opposite ways, (0, 1, 2) then (1, 2, 3), so
  // culling back faces would drop half the ribbon.
  for (int i = 0; i + 2 < n; ++i) {
    out[k++] = v[i].index;
    out[k++] = v[i + 1].index;
    out[k++] = v[i + 2].index;
  }
  return k;
}

int REUtils::triangulationRoadLine(IMVertex* v, int n, unsigned short* out) {
  // Integer division leaves an odd last vertex out. Six vertices make three pairs: segments (0,
  // 2), (2, 4), then (1, 3), (3, 5), 8 indices.
  int pairs = n / 2;
  if (pairs < 2) return 0;
  int k = 0;
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i + 1 < pairs; ++i) {
      out[k++] = v[2 * i + side].index;
      out[k++] = v[2 * i + 2 + side].index;
    }
  }
  return k;
}

float REUtils::clockWise(const _GLKVector3f* a, const _GLKVector3f* b, const _GLKVector3f* c) {
  float d1 = b->y - c->y;
  float d2 = a->x - b->x;
  float d3 = a->y - b->y;
  float d4 = b->x - c->x;
  return static_cast<float>(static_cast<double>(d1) * d2 - static_cast<double>(d3) * d4);
}

bool REUtils::inTriangle(const _GLKVector3f* a, const _GLKVector3f* b, const _GLKVector3f* c,
                         const _GLKVector3f* p) {
  // The three tests can all be negative only for a clockwise triangle; a counter-clockwise or flat
  // one contains no point.
  return clockWise(a, b, p) < 0 && clockWise(b, c, p) < 0 && clockWise(c, a, p) < 0;
}

_GLKVector3f REUtils::getBigestTriangleCenter(int indexCount, IMVertex* v,
                                              unsigned short* indices) {
  _GLKVector3f centre = {{0.0f, 0.0f, 0.0f}};
  // Starting at the smallest normal positive float keeps zero-area triangles from winning.
  float best = 1.1754944e-38f;
  for (int t = 0; t + 2 < indexCount; t += 3) {
    // Indices include the base given at vertex creation, so v must point at vertex number 0, not
    // at a feature's own first vertex.
    const _GLKVector3f& p0 = v[indices[t]].position;
    const _GLKVector3f& p1 = v[indices[t + 1]].position;
    const _GLKVector3f& p2 = v[indices[t + 2]].position;
    // Twice the area seen from above, enough for ranking: (0, 0), (4, 0), (0, 3) gives 12. Upright
    // wall triangles count as about 0.
    float area2 = fabsf((p0.x - p2.x) * (p1.y - p0.y) - (p0.x - p1.x) * (p2.y - p0.y));
    if (area2 > best) {
      best = area2;
      centre.x = static_cast<float>((p0.x + p1.x + p2.x) * 0.33333);
      centre.y = static_cast<float>((p0.y + p1.y + p2.y) * 0.33333);
      centre.z = static_cast<float>((p0.z + p1.z + p2.z) * 0.33333);
    }
  }
  return centre;
}

}  // namespace IndoorMap

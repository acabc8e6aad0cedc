#include "IMRouteData.h"

#include <math.h>

#include "REUtils.h"

namespace IndoorMap {

namespace {

typedef tessaryn_indoor::vector<_GLKVector3f> Points;

// The half widths the shape is built at; any two non-zero widths give the
// same caps and joins.
const float kWidthA = 1.0f;
const float kWidthB = 2.0f;

// out[i] = base[i] + w * growth[i]
void moveAlong(const Points& base, const Points& growth, float w, Points& out) {
  out.resize(base.size());
  for (unsigned i = 0; i < base.size(); ++i) {
    out[i].x = base[i].x + w * growth[i].x;
    out[i].y = base[i].y + w * growth[i].y;
    out[i].z = base[i].z + w * growth[i].z;
  }
}

_GLKVector3f pointOf(float x, float y, float z) {
  _GLKVector3f p;
  p.x = x;
  p.y = y;
  p.z = z;
  return p;
}

// The vertex that is a at half width kWidthA and b at kWidthB: its change per
// unit of width and where it sits at width 0 (a point of the centre line).
void splitVertex(const _GLKVector3f& a, const _GLKVector3f& b, _GLKVector3f& base,
                 _GLKVector3f& growth) {
  float span = kWidthB - kWidthA;
  growth = pointOf((b.x - a.x) / span, (b.y - a.y) / span, (b.z - a.z) / span);
  base = pointOf(a.x - kWidthA * growth.x, a.y - kWidthA * growth.y, a.z - kWidthA * growth.z);
}

float planeGap(const _GLKVector3f& a, const _GLKVector3f& b) {
  return fabsf(a.x - b.x) + fabsf(a.y - b.y);
}

// Both vertices of a cross-section turn about the same centre-line point.
// A half-turn cap may come out traversed the other way round at another
// width (rounding decides which way round is shorter), which swaps the two
// vertices of its sections: the pairing whose two centres agree is the right
// one. False when neither agrees.
bool splitSection(const _GLKVector3f* a, const _GLKVector3f* b, _GLKVector3f* base,
                  _GLKVector3f* growth) {
  _GLKVector3f straight[4], swapped[4];
  splitVertex(a[0], b[0], straight[0], straight[2]);
  splitVertex(a[1], b[1], straight[1], straight[3]);
  splitVertex(a[0], b[1], swapped[0], swapped[2]);
  splitVertex(a[1], b[0], swapped[1], swapped[3]);
  float gapStraight = planeGap(straight[0], straight[1]);
  float gapSwapped = planeGap(swapped[0], swapped[1]);
  const _GLKVector3f* best = gapStraight <= gapSwapped ? straight : swapped;
  base[0] = best[0];
  base[1] = best[1];
  growth[0] = best[2];
  growth[1] = best[3];
  float size = fabsf(a[0].x) + fabsf(a[0].y) + planeGap(a[0], a[1]) + 1;
  return fminf(gapStraight, gapSwapped) <= 1e-3f * size;
}

bool splitRibbon(const Points& a, const Points& b, Points& base, Points& growth) {
  if (a.size() != b.size() || a.size() % 2 != 0) return false;
  base.resize(a.size());
  growth.resize(a.size());
  for (unsigned i = 0; i < a.size(); i += 2) {
    if (!splitSection(&a[i], &b[i], &base[i], &growth[i])) return false;
  }
  return true;
}

bool splitLine(const Points& a, const Points& b, Points& base, Points& growth) {
  if (a.size() != b.size()) return false;
  base.resize(a.size());
  growth.resize(a.size());
  for (unsigned i = 0; i < a.size(); ++i) splitVertex(a[i], b[i], base[i], growth[i]);
  return true;
}

}  // namespace

void IMRouteData::buildShape() {
  ++mShapeBuilds;
  Points ribbonA, ribbonB;
  Points centreA = REUtils::trianglizeLine(mPoints, mPointCount, ribbonA, kWidthA);
  Points centreB = REUtils::trianglizeLine(mPoints, mPointCount, ribbonB, kWidthB);
  mProportional = splitRibbon(ribbonA, ribbonB, mUnitRibbon, mRibbonGrowth) &&
                  splitLine(centreA, centreB, mUnitCentre, mCentreGrowth);
  if (!mProportional) {
    mUnitRibbon.clear();
    mRibbonGrowth.clear();
    mUnitCentre.clear();
    mCentreGrowth.clear();
  }
  mDirty = false;
}

// Section j is (right, left): u 0 and 1; v alternates along the strip.
void IMRouteData::fillRibbonUV() {
  unsigned sections = mRibbonVertices.size() / 2;
  if (mRibbonUV.size() == 4 * sections) return;
  mRibbonUV.resize(4 * sections);
  for (unsigned j = 0; j < sections; ++j) {
    float v = static_cast<float>(j & 1);
    float uv[4] = {0, v, 1, v};
    for (int k = 0; k < 4; ++k) mRibbonUV[4 * j + k] = uv[k];
  }
}

void IMRouteData::update(float halfWidth, float arrowSpacing) {
  if (mDirty) buildShape();
  mArrowVertices.clear();
  if (mPoints == nullptr || mPointCount < 2) {
    mRibbonVertices.clear();
    mArrowTriangles.clear();
    mArrowUV.clear();
    return;
  }
  Points centre;
  if (mProportional) {
    moveAlong(mUnitRibbon, mRibbonGrowth, halfWidth, mRibbonVertices);
    moveAlong(mUnitCentre, mCentreGrowth, halfWidth, centre);
  } else {
    ++mShapeBuilds;
    centre = REUtils::trianglizeLine(mPoints, mPointCount, mRibbonVertices, halfWidth);
  }
  // An odd vertex left over would have no partner in the strip.
  if (mRibbonVertices.size() % 2 == 1) mRibbonVertices.resize(mRibbonVertices.size() - 1);
  fillRibbonUV();
  REUtils::layRouteArrows(centre, halfWidth, arrowSpacing, mArrowVertices);
  placeArrows();
}

// Two triangles per arrow quad (corners 0 1 2 and 1 3 2), with the texture
// corners the quad had as a strip.
void IMRouteData::placeArrows() {
  static const float kCornerUV[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  static const int kOrder[6] = {0, 1, 2, 1, 3, 2};
  unsigned arrows = mArrowVertices.size() / 4;
  mArrowTriangles.resize(6 * arrows);
  mArrowUV.resize(12 * arrows);
  for (unsigned a = 0; a < arrows; ++a) {
    for (int k = 0; k < 6; ++k) {
      int corner = kOrder[k];
      mArrowTriangles[6 * a + k] = mArrowVertices[4 * a + corner];
      mArrowUV[12 * a + 2 * k] = kCornerUV[2 * corner];
      mArrowUV[12 * a + 2 * k + 1] = kCornerUV[2 * corner + 1];
    }
  }
}

size_t IMRouteData::heldBytes() const {
  size_t points = size_t(mRibbonVertices.capacity()) + mArrowVertices.capacity() +
                  mArrowTriangles.capacity() + mUnitRibbon.capacity() + mRibbonGrowth.capacity() +
                  mUnitCentre.capacity() + mCentreGrowth.capacity();
  size_t floats = size_t(mRibbonUV.capacity()) + mArrowUV.capacity();
  return points * sizeof(_GLKVector3f) + floats * sizeof(float);
}

}  // namespace IndoorMap
